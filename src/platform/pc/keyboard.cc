#include "platform/pc/keyboard.h"

#include <condition_variable>
#include <deque>
#include <mutex>

namespace platform {
namespace {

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

KeyBuffer& Buffer() {
  static KeyBuffer buffer;
  return buffer;
}

void Push(Key key) {
  KeyBuffer& b = Buffer();
  {
    std::lock_guard lock(b.mu);
    b.keys.push_back(key);
  }
  b.ready.notify_all();
}

}  // namespace

uint8_t ReadKey() {
  KeyBuffer& b = Buffer();
  std::unique_lock lock(b.mu);
  b.ready.wait(lock, [&b] { return b.quit || b.input_ended || b.Waiting(); });
  if (!b.quit && !b.Waiting()) b.quit = true;  // the input has ended
  if (b.quit) return 'Q';
  if (b.scan_pending) {
    b.scan_pending = false;
    return b.scan;
  }
  const Key key = b.keys.front();
  b.keys.pop_front();
  if (key.extended) {
    b.scan_pending = true;
    b.scan = key.scan;
  }
  lock.unlock();
  b.room.notify_all();
  return key.code;
}

bool KeyPressed() {
  KeyBuffer& b = Buffer();
  std::lock_guard lock(b.mu);
  return b.quit || b.input_ended || b.Waiting();
}

bool QuitRequested() {
  KeyBuffer& b = Buffer();
  std::lock_guard lock(b.mu);
  return b.quit;
}

bool WaitKeyOrWake() {
  KeyBuffer& b = Buffer();
  std::unique_lock lock(b.mu);
  b.ready.wait(lock, [&b] { return b.quit || b.input_ended || b.Waiting() || b.woken; });
  if (b.quit || b.input_ended || b.Waiting()) return true;
  b.woken = false;
  return false;
}

void WakeReader() {
  KeyBuffer& b = Buffer();
  {
    std::lock_guard lock(b.mu);
    b.woken = true;
  }
  b.ready.notify_all();
}

bool WaitForKeyRoom() {
  KeyBuffer& b = Buffer();
  std::unique_lock lock(b.mu);
  b.room.wait(lock, [&b] { return b.quit || b.keys.size() < kKeyBufferKeys; });
  return !b.quit;
}

bool KeyBufferFull() {
  KeyBuffer& b = Buffer();
  std::lock_guard lock(b.mu);
  return b.keys.size() >= kKeyBufferKeys;
}

void EndOfInput() {
  KeyBuffer& b = Buffer();
  {
    std::lock_guard lock(b.mu);
    b.input_ended = true;
  }
  b.ready.notify_all();
}

void PushKey(uint8_t code) { Push({code, false, 0}); }

void PushExtendedKey(uint8_t scan_code) { Push({0, true, scan_code}); }

void RequestQuit() {
  KeyBuffer& b = Buffer();
  {
    std::lock_guard lock(b.mu);
    b.quit = true;
    b.Clear();
  }
  b.ready.notify_all();
  b.room.notify_all();
}

void ResetKeyboard() {
  KeyBuffer& b = Buffer();
  std::lock_guard lock(b.mu);
  b.Clear();
  b.quit = false;
  b.input_ended = false;
  b.woken = false;
}

}  // namespace platform
