// The PC module's module state that its test seams (pc_seams.h) set, shared
// by the modules that own it and the seams' definitions, and by nothing else.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>

namespace platform {
namespace pc_internal {

/// The ticks fired so far (tick.cc).
extern std::atomic<uint64_t> ticks_fired;

// A key as the BIOS buffer held it: a character code, or 0 and a scan code.
struct Key {
  uint8_t code;
  bool extended;
  uint8_t scan;
};

// The BIOS keyboard buffer: the front ends push, the foreground pops. The
// front ends wait for room before they push, so it holds kKeyBufferKeys keys
// at most; in-process scripts (tests) may push more.
struct KeyBuffer {
  std::mutex mu;
  std::condition_variable ready;  // a key, the quit request or the end of input
  std::condition_variable room;   // a free place, or the quit request
  std::deque<Key> keys;
  bool scan_pending = false;  // ReadKey gave the 0 of an extended key: its scan code is next
  uint8_t scan = 0;
  bool quit = false;
  bool input_ended = false;  // the keys still queued are the last ones
  bool woken = false;        // WakeReader called, not yet seen

  bool Waiting() const { return scan_pending || !keys.empty(); }
  void Clear() {
    keys.clear();
    scan_pending = false;
  }
};

/// The one buffer (keyboard.cc).
KeyBuffer& Buffer();

}  // namespace pc_internal
}  // namespace platform
