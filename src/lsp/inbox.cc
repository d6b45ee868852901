#include "lsp/inbox.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "lsp/frame.h"

namespace lsp {

namespace {

// Lives for the whole process: the reader thread may still be blocked in a
// read when the process ends, so nothing here is ever destroyed.
struct Inbox {
  std::mutex mutex;
  std::condition_variable ready;  // an item or a wake-up came
  std::condition_variable space;  // an item was taken
  std::deque<InboxItem> items;
  size_t bytes = 0;  // what the items hold (Cost)
  bool woken = false;
};
Inbox& TheInbox() {
  static Inbox* inbox = new Inbox;
  return *inbox;
}

// An item's memory: its body and about as much again as the item itself.
size_t Cost(const InboxItem& item) { return item.body.size() + 2 * sizeof(InboxItem); }

// The reader waits while the messages not yet handled hold this much: a
// client that sends and never reads the answers (the foreground then waits
// in a write) fills the pipe to the server, not the server's memory. One
// message is always taken, however long.
void Post(InboxItem item) {
  Inbox& inbox = TheInbox();
  {
    std::unique_lock<std::mutex> lock(inbox.mutex);
    inbox.space.wait(
        lock, [&] { return inbox.items.empty() || inbox.bytes + Cost(item) <= kMaxInboxBytes; });
    inbox.bytes += Cost(item);
    inbox.items.push_back(std::move(item));
  }
  inbox.ready.notify_one();
}

void ReadLoop(std::FILE* in) {
  for (;;) {
    std::string body;
    std::string why;
    switch (ReadFrame(in, &body, &why)) {
      case FrameResult::kMessage:
        Post({InboxItem::kMessage, std::move(body)});
        continue;
      case FrameResult::kBroken:
        Post({InboxItem::kBroken, std::move(why)});
        continue;
      case FrameResult::kEnd:
        Post({InboxItem::kEnd, {}});
        return;
    }
  }
}

}  // namespace

void StartReading(std::FILE* in) {
  static std::once_flag started;
  std::call_once(started, [in] { std::thread(ReadLoop, in).detach(); });
}

InboxItem TakeInboxItem() {
  Inbox& inbox = TheInbox();
  std::unique_lock<std::mutex> lock(inbox.mutex);
  inbox.ready.wait(lock, [&] { return inbox.woken || !inbox.items.empty(); });
  if (inbox.woken) {
    inbox.woken = false;
    return {InboxItem::kWake, {}};
  }
  InboxItem item = std::move(inbox.items.front());
  inbox.items.pop_front();
  inbox.bytes -= Cost(item);
  lock.unlock();
  inbox.space.notify_one();
  return item;
}

void PostInboxItem(InboxItem item) { Post(std::move(item)); }

bool NextInboxMessageIs(const std::function<bool(const std::string& body)>& test) {
  Inbox& inbox = TheInbox();
  std::lock_guard<std::mutex> lock(inbox.mutex);
  return !inbox.woken && !inbox.items.empty() && inbox.items.front().kind == InboxItem::kMessage &&
         test(inbox.items.front().body);
}

void WakeInbox() {
  Inbox& inbox = TheInbox();
  {
    std::lock_guard<std::mutex> lock(inbox.mutex);
    inbox.woken = true;
  }
  inbox.ready.notify_one();
}

}  // namespace lsp
