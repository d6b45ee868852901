#include "platform/pc/keyboard.h"

#include <condition_variable>
#include <deque>
#include <mutex>

#include "platform/pc/pc_state.h"

namespace platform {
namespace pc_internal {

KeyBuffer& Buffer() {
  static KeyBuffer buffer;
  return buffer;
}

}  // namespace pc_internal
namespace {

using pc_internal::Buffer;
using pc_internal::Key;
using pc_internal::KeyBuffer;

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

}  // namespace platform
