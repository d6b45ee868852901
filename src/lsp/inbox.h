// The server's inbox: what the one foreground loop waits for.
//
// A reader thread reads frames from standard input and posts them here, so
// the foreground never blocks in a read while the player plays; the player's
// side (the tick, under the gate) posts only a wake-up, and keeps what it saw
// itself (play_watch.h). The foreground takes the items one at a time, in
// order, and sleeps while there are none.
#pragma once

#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>

namespace lsp {

/// The memory the inbox's items hold at most before the reader stops reading
/// (one message of any length is always taken).
constexpr size_t kMaxInboxBytes = 8u << 20;

struct InboxItem {
  enum Kind {
    kMessage,  // body: one message's bytes
    kBroken,   // body: why a frame could not be read
    kEnd,      // standard input ended: the client is gone
    kWake,     // the player has something to tell
  } kind;
  std::string body;
};

/// Starts the reader thread on the stream (once). It posts every frame and,
/// last, the end; it waits while the inbox holds kMaxInboxBytes.
void StartReading(std::FILE* in);

/// The next item, waiting for one; wake-ups come first, and several
/// wake-ups that were not yet taken count as one.
InboxItem TakeInboxItem();

/// Posts an item, as the reader thread does (and a test or a benchmark that
/// feeds the loop); waits while the inbox is full.
void PostInboxItem(InboxItem item);

/// Whether the foreground's next item is a message that passes the test (run
/// on its body under the inbox's lock: a quick one).
bool NextInboxMessageIs(const std::function<bool(const std::string& body)>& test);

/// Posts a wake-up; never blocks for longer than the foreground's take of an
/// item (safe under the gate).
void WakeInbox();

}  // namespace lsp
