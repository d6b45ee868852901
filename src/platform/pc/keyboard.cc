#include "platform/pc/keyboard.h"

#include <condition_variable>
#include <deque>
#include <mutex>

namespace platform {
namespace {

// The BIOS keyboard buffer: the front ends push, the foreground pops.
struct KeyBuffer {
  std::mutex mu;
  std::condition_variable ready;
  std::deque<uint8_t> codes;
  bool quit = false;
  bool input_ended = false;  // the codes still queued are the last ones
  bool woken = false;        // WakeReader called, not yet seen
};

KeyBuffer& Buffer() {
  static KeyBuffer buffer;
  return buffer;
}

}  // namespace

uint8_t ReadKey() {
  KeyBuffer& b = Buffer();
  std::unique_lock lock(b.mu);
  b.ready.wait(lock, [&b] { return b.quit || b.input_ended || !b.codes.empty(); });
  if (!b.quit && b.codes.empty()) b.quit = true;  // the input has ended
  if (b.quit) return 'Q';
  uint8_t code = b.codes.front();
  b.codes.pop_front();
  return code;
}

bool KeyPressed() {
  KeyBuffer& b = Buffer();
  std::lock_guard lock(b.mu);
  return b.quit || b.input_ended || !b.codes.empty();
}

bool QuitRequested() {
  KeyBuffer& b = Buffer();
  std::lock_guard lock(b.mu);
  return b.quit;
}

bool WaitKeyOrWake() {
  KeyBuffer& b = Buffer();
  std::unique_lock lock(b.mu);
  b.ready.wait(lock, [&b] { return b.quit || b.input_ended || !b.codes.empty() || b.woken; });
  if (b.quit || b.input_ended || !b.codes.empty()) return true;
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

void EndOfInput() {
  KeyBuffer& b = Buffer();
  {
    std::lock_guard lock(b.mu);
    b.input_ended = true;
  }
  b.ready.notify_all();
}

void PushKey(uint8_t code) {
  KeyBuffer& b = Buffer();
  {
    std::lock_guard lock(b.mu);
    b.codes.push_back(code);
  }
  b.ready.notify_all();
}

void PushExtendedKey(uint8_t scan_code) {
  KeyBuffer& b = Buffer();
  {
    std::lock_guard lock(b.mu);
    b.codes.push_back(0);
    b.codes.push_back(scan_code);
  }
  b.ready.notify_all();
}

void RequestQuit() {
  KeyBuffer& b = Buffer();
  {
    std::lock_guard lock(b.mu);
    b.quit = true;
    b.codes.clear();
  }
  b.ready.notify_all();
}

void ResetKeyboard() {
  KeyBuffer& b = Buffer();
  std::lock_guard lock(b.mu);
  b.codes.clear();
  b.quit = false;
  b.input_ended = false;
  b.woken = false;
}

}  // namespace platform
