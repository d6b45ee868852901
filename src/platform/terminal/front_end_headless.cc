// The headless front end: no screen (video memory is printed at exit), and the
// keys are the raw bytes of an input stream, already in PC codes, so that
// printf '\r\0\123Q' is Enter, Del, Q.
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "platform/pc/keyboard.h"
#include "platform/terminal/front_end.h"

namespace platform {
namespace {

constexpr uint8_t kCtrlC = 0x03;

class HeadlessFrontEnd : public FrontEnd {
 public:
  explicit HeadlessFrontEnd(int input_fd) : fd_(input_fd) {}

  uint8_t VideoMode() override { return 3; }

  void StartInput() override {
    if (started_) return;
    started_ = true;
    // Detached: the reader may sit in read() until the process ends.
    std::thread([fd = fd_] { ReadKeys(fd); }).detach();
  }

  void EnterFullScreen() override {}
  void Restore() override {}
  void Bell() override {}

 private:
  static void ReadKeys(int fd) {
    uint8_t buf[256];
    for (;;) {
      ssize_t n = read(fd, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      for (ssize_t i = 0; i < n; ++i) {
        if (buf[i] == kCtrlC) {
          RequestQuit();
          return;
        }
        PushKey(buf[i]);
      }
    }
    EndOfInput();
  }

  int fd_;
  bool started_ = false;
};

}  // namespace

std::unique_ptr<FrontEnd> MakeHeadlessFrontEnd(int input_fd) {
  return std::make_unique<HeadlessFrontEnd>(input_fd);
}

}  // namespace platform
