// The headless front end: no screen (video memory is printed at exit), and the
// keys are the raw bytes of an input stream, already in PC codes, so that
// printf '\r\0\123Q' is Enter, Del, Q. A line feed is Enter too: it is what a
// terminal in its normal modes sends for the Enter key, and what ends a line
// of a key script. The reader waits for room in the key buffer before it
// reads on, so a flood of input (yes, /dev/zero) stays in the pipe. Ctrl-C
// (03h) ends the run as SIGINT does. In place of the screen, the plain lines the console gives
// (its log, every change of the play state) go to standard output through a
// writer thread, so that a full pipe never holds up the caller. While
// nobody reads standard output, at most kMaxQueuedLines wait; the lines past
// them are counted, and their number is said in their place once there is
// room again, so memory stays flat.
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "platform/pc/cp437.h"
#include "platform/pc/keyboard.h"
#include "platform/terminal/front_end.h"

namespace platform {
namespace {

constexpr uint8_t kCtrlC = 0x03;
constexpr uint8_t kLineFeed = 0x0A;
constexpr uint8_t kEnter = 0x0D;
constexpr size_t kMaxQueuedLines = 1024;

// The keyboard's serial line carried about 1000 codes a second at most
// (11 bits a code at 10 to 16.7 kHz): input is taken no faster, in bursts of
// a buffer's worth, so that an endless stream (yes, /dev/zero) keeps the
// program nearly idle instead of spinning its command loop.
class KeyPace {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr auto kPerKey = std::chrono::milliseconds(1);
  static constexpr int kBurst = static_cast<int>(kKeyBufferKeys);

  void Take() {
    const Clock::time_point now = Clock::now();
    // One key's credit a millisecond, at most a burst's worth saved up.
    const Clock::time_point earliest = now - kPerKey * kBurst;
    if (next_ < earliest) next_ = earliest;
    if (next_ > now) std::this_thread::sleep_until(next_);
    next_ += kPerKey;
  }

 private:
  Clock::time_point next_{};
};

class HeadlessFrontEnd : public FrontEnd {
 public:
  explicit HeadlessFrontEnd(int input_fd) : fd_(input_fd) {}
  ~HeadlessFrontEnd() override { Restore(); }

  uint8_t VideoMode() override { return 3; }

  void StartInput() override {
    if (started_) return;
    started_ = true;
    // Detached: the reader may sit in read() until the process ends.
    std::thread([fd = fd_] { ReadKeys(fd); }).detach();
  }

  void EnterFullScreen() override {}
  void Bell() override {}

  void PlainLine(std::string_view text) override {
    std::lock_guard lock(lines_mutex_);
    if (closed_) return;
    if (lines_.size() >= kMaxQueuedLines) {
      ++left_out_;
      return;
    }
    if (left_out_ > 0) {
      lines_.push_back("(" + std::to_string(left_out_) +
                       " lines left out: standard output was not read)");
      left_out_ = 0;
    }
    lines_.push_back(Cp437ToUtf8(text));
    if (!writer_.joinable()) writer_ = std::thread([this] { WriteLines(); });
    lines_ready_.notify_one();
  }

  // The lines given so far are written before the screen is printed.
  void Restore() override {
    {
      std::lock_guard lock(lines_mutex_);
      closed_ = true;
    }
    lines_ready_.notify_one();
    if (writer_.joinable()) writer_.join();
  }

 private:
  static void ReadKeys(int fd) {
    pthread_setname_np(pthread_self(), "dezazur-keys");
    uint8_t buf[kKeyBufferKeys];
    KeyPace pace;
    for (;;) {
      if (!WaitForKeyRoom()) return;  // the run is ending: read no more
      ssize_t n = read(fd, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      for (ssize_t i = 0; i < n; ++i) {
        pace.Take();
        if (buf[i] == kCtrlC) {
          RequestQuit();
          kill(getpid(), SIGINT);
          return;
        }
        if (!WaitForKeyRoom()) return;
        PushKey(buf[i] == kLineFeed ? kEnter : buf[i]);
      }
    }
    EndOfInput();
  }

  void WriteLines() {
    pthread_setname_np(pthread_self(), "dezazur-lines");
    std::unique_lock lock(lines_mutex_);
    for (;;) {
      lines_ready_.wait(lock, [this] { return closed_ || !lines_.empty(); });
      if (lines_.empty()) return;  // closed, and everything written
      const std::string line = std::move(lines_.front());
      lines_.pop_front();
      lock.unlock();
      std::fprintf(stdout, "%s\n", line.c_str());
      std::fflush(stdout);
      lock.lock();
    }
  }

  int fd_;
  bool started_ = false;

  std::mutex lines_mutex_;  // never held while writing
  std::condition_variable lines_ready_;
  std::deque<std::string> lines_;
  uint64_t left_out_ = 0;  // lines given while the queue was full
  bool closed_ = false;
  std::thread writer_;
};

}  // namespace

std::unique_ptr<FrontEnd> MakeHeadlessFrontEnd(int input_fd) {
  return std::make_unique<HeadlessFrontEnd>(input_fd);
}

}  // namespace platform
