// The interactive front end: ncursesw on the process's terminal, loaded
// when the front end is made (curses_library.h).
//
// One terminal thread owns the terminal library once the view runs (ncurses is
// not thread-safe). It sleeps until a key comes or video memory changes (the
// generation under the interrupt gate, video.h, whose hook wakes it), at most
// one frame every 16 ms; then it copies video memory and the cursor and
// draws what changed (code page 437 as Unicode, the attribute as colours).
// While a tune plays that is a few cells a tick: those frames are sent in
// one write of the terminal's own sequences (frame_changes.h), where a curses
// refresh costs several times as much; curses draws the whole screen (the
// first frame, after a resize or a suspend) and reads the keys, turning them
// into PC key codes (terminal_keys.h), none while the key buffer is full (the
// terminal holds them meanwhile). Everything other threads ask of it (the
// bell) goes through atomics; the lifecycle calls (EnterFullScreen, Suspend,
// Resume, Restore) stop the thread before they use ncurses themselves.
//
// Beside this file: the terminal's entry asked before the view starts
// (terminal_probe.h), what the terminal is sent (terminal_output.h: the
// attributes' looks, the sequences of a frame without curses) and the keys
// read from it (terminal_input.h).
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "platform/pc/gate.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/text_console.h"
#include "platform/pc/video.h"
#include "platform/terminal/frame_changes.h"
#include "platform/terminal/front_end.h"
#include "platform/terminal/terminal_keys.h"

// Last: term.h defines a macro for every terminfo capability name.
#include "platform/terminal/curses_library.h"
#include "platform/terminal/terminal_input.h"
#include "platform/terminal/terminal_output.h"
#include "platform/terminal/terminal_probe.h"

namespace platform {
namespace {

using terminal::ColourScheme;
using Clock = std::chrono::steady_clock;

// Row 25 of the page is blank in the console's design, so a terminal of 24
// rows (the usual default) shows the whole console: rows 1 to 24.
constexpr int kShownRows = kScreenRows - 1;

// 16 ms a frame at most: about 60 redraws a second while cells change, so
// the player's tick-rate (18.2 Hz) cells never wait more than one frame.
constexpr auto kFramePeriod = std::chrono::milliseconds(16);
// With nothing to draw and no key, the thread still looks round this often
// (a resize reaches ncurses as a signal, seen at its next read).
constexpr auto kIdleWake = std::chrono::milliseconds(250);
// How long ncurses waits after Esc for the rest of an escape sequence
// (1000 ms by default, which makes Esc feel dead).
constexpr int kEscDelayMs = 25;

struct Snapshot {
  std::array<uint8_t, kVideoPageBytes> cells;
  int column = 1;
  int row = 1;
};

class TerminalFrontEnd;
// The front end whose thread runs, for the video-change hook.
std::atomic<TerminalFrontEnd*> active_front_end{nullptr};

class TerminalFrontEnd final : public FrontEnd {
 public:
  TerminalFrontEnd()
      : curses_(Curses(&why_no_curses_)),
        probe_(ProbeTerminal(curses_)),
        stdout_is_tty_(isatty(STDOUT_FILENO) == 1) {}
  ~TerminalFrontEnd() override {
    Restore();
    if (wake_fd_ >= 0) close(wake_fd_);
  }

  uint8_t VideoMode() override { return probe_.colour ? 3 : 7; }

  // Keys are read by the terminal thread once the view runs; until then they
  // wait in the terminal's input queue.
  void StartInput() override {}

  void EnterFullScreen() override {
    std::lock_guard lock(lifecycle_);
    if (state_ != State::kIdle) return;
    if (curses_ == nullptr || !OpenScreen()) {
      const std::string why = curses_ ? "TERM=" + probe_.type : why_no_curses_;
      std::fprintf(stderr, "DEZAZUR: cannot drive the terminal (%s)\n", why.c_str());
      failed_to_show_.store(true);
      state_ = State::kRestored;
      RequestQuit();
      return;
    }
    StartThread();
    state_ = State::kShowing;
  }

  bool FailedToShow() const override { return failed_to_show_.load(); }

  void Restore() override {
    std::lock_guard lock(lifecycle_);
    if (state_ == State::kShowing) {
      StopThread();
      curses_->endwin();
    }
    state_ = State::kRestored;
  }

  void Bell() override {
    if (showing_.load()) {
      bell_pending_.store(true);
      Wake(/*always=*/true);
    } else if (stdout_is_tty_) {
      if (write(STDOUT_FILENO, "\a", 1) < 0) {
        // Nothing to do: a bell that cannot be rung is not an error.
      }
    }
  }

  void Suspend() override {
    std::lock_guard lock(lifecycle_);
    if (state_ != State::kShowing) return;
    StopThread();
    curses_->endwin();
    state_ = State::kSuspended;
  }

  // The first frame after the restart repaints the whole screen, and its
  // refresh puts the terminal back into the view's modes.
  void Resume() override {
    std::lock_guard lock(lifecycle_);
    if (state_ != State::kSuspended) return;
    StartThread();
    state_ = State::kShowing;
  }

 private:
  enum class State { kIdle, kShowing, kSuspended, kRestored };

  bool OpenScreen() {
    UseUtf8Ctype();
    std::fflush(stdout);
    // newterm installs a SIGTSTP handler that calls endwin and refresh from
    // whatever thread the signal lands on, racing the terminal thread (and a
    // refresh between its endwin and the stop leaves the shell a raw
    // terminal). Stopping belongs to the host, through Suspend and Resume.
    struct sigaction tstp_before {};
    sigaction(SIGTSTP, nullptr, &tstp_before);
    screen_ = curses_->newterm(probe_.type.c_str(), stdout, stdin);
    sigaction(SIGTSTP, &tstp_before, nullptr);
    if (screen_ == nullptr) return false;
    curses_->raw();  // Ctrl-C, Ctrl-Z, Ctrl-S arrive as keys
    curses_->noecho();
    curses_->nonl();
    curses_->keypad(*curses_->stdscr, TRUE);
    curses_->meta(*curses_->stdscr, TRUE);
    curses_->intrflush(*curses_->stdscr, FALSE);
    curses_->set_escdelay(kEscDelayMs);
    // A refresh would look for typed keys twice (a poll each, and a write of
    // what is drawn so far before each): a frame is a few cells, sent whole
    // in one write, and the keys wait for the thread's next read.
    curses_->typeahead(-1);
    // The common sequences the entry does not know: an xterm's Del under a
    // vt100 entry must be Del, not Esc [ 3 ~ typed into a field.
    for (const terminal::KeySequence& k : terminal::CommonKeySequences()) {
      if (curses_->key_defined(k.sequence) == 0) curses_->define_key(k.sequence, k.key);
    }
    // The keypad's keys are their legends, whatever the entry calls them.
    for (const terminal::KeySequence& k : terminal::KeypadSequences()) {
      curses_->define_key(k.sequence, 0);
      curses_->define_key(k.sequence, k.key);
    }
    WatchResizes();
    curses_->curs_set(1);
    const ColourScheme scheme = SetUpColours(*curses_, probe_.colour, &looks_);
    direct_ = BuildFrameCodes(*curses_, scheme, &codes_);
    // Until the screen has been left once, ncurses writes out what it has
    // after every cursor move (it cannot tell a refresh from a terminfo
    // program's own move): three writes a frame. Leaving and taking the
    // screen at once, before anything is drawn, makes a frame one write.
    curses_->endwin();
    curses_->doupdate();
    return true;
  }

  void StartThread() {
    stop_.store(false);
    shown_valid_ = false;
    input_dead_ = false;
    if (wake_fd_ < 0) wake_fd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    showing_.store(true);
    active_front_end.store(this);
    SetVideoChangeHook(&VideoChanged);
    thread_ = std::thread([this] { Run(); });
  }

  void StopThread() {
    stop_.store(true);
    Wake(/*always=*/true);
    if (thread_.joinable()) thread_.join();
    active_front_end.store(nullptr);
    showing_.store(false);
  }

  // Wakes the terminal thread: always, or only when it waits for a change
  // of video memory (armed_), so a burst of writes costs one wake-up.
  void Wake(bool always) {
    if ((always || armed_.exchange(false)) && wake_fd_ >= 0) {
      const uint64_t one = 1;
      if (write(wake_fd_, &one, sizeof one) < 0) {
        // Full or gone: the thread is awake already, or not there.
      }
    }
  }
  static void VideoChanged() {
    if (TerminalFrontEnd* t = active_front_end.load()) t->Wake(/*always=*/false);
  }

  // A resize reaches ncurses as SIGWINCH, which it notes for its next key
  // read; but while the tick watch changes the screen every tick the thread
  // wakes for the changes and reads no keys. So the signal is chained: it
  // also wakes the thread and asks it to read, which gives KEY_RESIZE and a
  // whole repaint at the new size.
  void WatchResizes() {
    static std::once_flag once;
    std::call_once(once, [] {
      struct sigaction ours {};
      ours.sa_sigaction = &Resized;
      sigemptyset(&ours.sa_mask);
      ours.sa_flags = SA_RESTART | SA_SIGINFO;
      sigaction(SIGWINCH, &ours, &curses_winch);
    });
  }
  static void Resized(int sig, siginfo_t* info, void* context) {
    if ((curses_winch.sa_flags & SA_SIGINFO) != 0) {
      if (curses_winch.sa_sigaction != nullptr) curses_winch.sa_sigaction(sig, info, context);
    } else if (curses_winch.sa_handler != SIG_DFL && curses_winch.sa_handler != SIG_IGN &&
               curses_winch.sa_handler != nullptr) {
      curses_winch.sa_handler(sig);
    }
    resize_pending.store(true);
    if (TerminalFrontEnd* t = active_front_end.load()) t->Wake(/*always=*/true);
  }
  static inline struct sigaction curses_winch {};  // ncurses' own handler
  static inline std::atomic<bool> resize_pending{false};

  // The terminal thread: a frame when video memory or the cursor changed,
  // at most one every kFramePeriod; in between it sleeps until a key comes
  // or video memory changes (or kIdleWake passes, for a resize). While the
  // tune plays that is one wake-up a tick.
  void Run() {
    pthread_setname_np(pthread_self(), "dezazur-term");
    auto next_frame = Clock::now();
    while (!stop_.load()) {
      if (bell_pending_.exchange(false)) curses_->beep();
      if (resize_pending.exchange(false)) ReadKeys();
      armed_.store(true);
      if (!Changed() && !stop_.load() && !bell_pending_.load()) {
        const Woken woken = Wait(static_cast<int>(kIdleWake.count()), /*changes=*/true);
        if (woken != Woken::kChange) ReadKeys();  // a timeout: a resize may wait there
      }
      armed_.store(false);
      // A change soon after a frame waits for the frame period; keys are
      // read meanwhile.
      for (int left = ToMs(next_frame - Clock::now()); left > 0 && !stop_.load();
           left = ToMs(next_frame - Clock::now())) {
        if (Wait(left, /*changes=*/false) == Woken::kKey) ReadKeys();
      }
      if (Draw()) next_frame = Clock::now() + kFramePeriod;
    }
  }

  static int ToMs(Clock::duration d) {
    return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(d).count());
  }

  enum class Woken { kKey, kChange, kTimeout };

  // Sleeps until a key is there, video memory changed or the thread is
  // woken (when asked), or ms pass. While the key buffer is full the keys
  // wait in the terminal: the thread does not look for them.
  Woken Wait(int ms, bool changes) {
    pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {wake_fd_, POLLIN, 0}};
    const bool keys = !input_dead_ && !KeyBufferFull();
    pollfd* first = keys ? fds : fds + 1;
    const nfds_t count = (keys ? 1 : 0) + (changes || !keys ? 1 : 0);
    if (poll(first, count, ms) <= 0) return Woken::kTimeout;
    if (keys && (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
      input_dead_ = true;  // a terminal that gives nothing any more: never spin
    }
    if (fds[1].revents & POLLIN) {
      uint64_t n;
      if (read(wake_fd_, &n, sizeof n) < 0) {
        // Nothing was there after all.
      }
    }
    if (keys && (fds[0].revents & POLLIN) != 0) return Woken::kKey;
    return Woken::kChange;
  }

  // True when video memory or the cursor changed since the frame shown.
  bool Changed() {
    InterruptsOff gate;
    return !shown_valid_ || VideoGeneration() != shown_generation_;
  }

  // The keys the terminal has, without waiting, as long as the key buffer
  // has room for them.
  void ReadKeys() {
    if (ReadTerminalKeys(*curses_)) shown_valid_ = false;
  }

  // Copies video memory and the cursor when they changed since the copy
  // drawn last (or when a full repaint is due); false when nothing did.
  bool TakeSnapshot(Snapshot* s) {
    InterruptsOff gate;
    const uint64_t generation = VideoGeneration();
    if (shown_valid_ && generation == shown_generation_) return false;
    std::memcpy(s->cells.data(), VideoPage(kColorVideoSegment), kVideoPageBytes);
    CursorCell(&s->column, &s->row);
    snapshot_generation_ = generation;
    return true;
  }

  // Draws a frame when anything changed; true when it did.
  bool Draw() {
    if (!TakeSnapshot(&next_)) return false;
    const CursesCalls& c = *curses_;
    const int height = c.getmaxy(*c.stdscr);
    const int width = c.getmaxx(*c.stdscr);
    const int rows = height > kShownRows ? kScreenRows : kShownRows;
    if (height < kShownRows || width < kScreenColumns) {
      ShowSizeNotice(height, width);
      return true;
    }
    bool full = !shown_valid_;
    if (!full && next_.cells == shown_.cells && next_.column == shown_.column &&
        next_.row == shown_.row) {
      shown_generation_ = snapshot_generation_;
      return false;
    }
    if (!full && direct_) {
      // The changed cells, sent without curses in one write; curses' own
      // picture of the screen is left behind, so its next frame repaints.
      frame_.clear();
      if (terminal::AppendFrameChanges(
              shown_.cells.data(), next_.cells.data(), rows, std::clamp(next_.row, 1, rows) - 1,
              std::clamp(next_.column, 1, kScreenColumns) - 1, codes_, &frame_)) {
        WriteToTerminal(frame_);
        shown_ = next_;
        shown_generation_ = snapshot_generation_;
        curses_behind_ = true;
        return true;
      }
    }
    full = full || curses_behind_;
    curses_behind_ = false;
    if (full) {
      c.werase(*c.stdscr);
      c.clearok(*c.curscr, TRUE);  // the terminal may hold anything after a resize or a suspend
    }
    for (int i = 0; i < rows * kScreenColumns * 2; i += 2) {
      if (full || next_.cells[i] != shown_.cells[i] || next_.cells[i + 1] != shown_.cells[i + 1]) {
        PutCell(c, looks_, i / 2, next_.cells[i], next_.cells[i + 1]);
      }
    }
    c.wmove(*c.stdscr, std::clamp(next_.row, 1, rows) - 1,
            std::clamp(next_.column, 1, kScreenColumns) - 1);
    c.wrefresh(*c.stdscr);
    shown_ = next_;
    shown_valid_ = true;
    shown_generation_ = snapshot_generation_;
    notice_height_ = notice_width_ = 0;
    return true;
  }

  // Shown instead of a garbled screen while the terminal is too small; the
  // next frame at full size repaints everything.
  void ShowSizeNotice(int height, int width) {
    shown_valid_ = false;
    if (height == notice_height_ && width == notice_width_) return;
    notice_height_ = height;
    notice_width_ = width;
    char text[96];
    const int length =
        std::snprintf(text, sizeof text, "DEZAZUR needs a terminal of at least %dx%d (now %dx%d)",
                      kScreenColumns, kShownRows, width, height);
    const CursesCalls& c = *curses_;
    c.werase(*c.stdscr);
    c.clearok(*c.curscr, TRUE);
    c.mvwaddnstr(*c.stdscr, 0, 0, text, width);
    c.wmove(*c.stdscr, 0, std::max(0, std::min(length, width - 1)));
    c.wrefresh(*c.stdscr);
  }

  std::string why_no_curses_;        // why curses_ is null
  const CursesCalls* const curses_;  // the terminal library; null without it
  const TerminalProbe probe_;
  const bool stdout_is_tty_;

  std::mutex lifecycle_;  // EnterFullScreen, Suspend, Resume, Restore
  State state_ = State::kIdle;
  SCREEN* screen_ = nullptr;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> showing_{false};  // the thread runs: it rings the bell
  std::atomic<bool> failed_to_show_{false};
  std::atomic<bool> bell_pending_{false};
  std::atomic<bool> armed_{false};  // the thread waits for a change of video memory
  int wake_fd_ = -1;                // an eventfd that wakes the thread

  // The terminal thread's own (set up before it starts).
  CellLooks looks_{};
  bool direct_ = false;  // frames of changes go without curses
  terminal::FrameCodes codes_;
  std::string frame_;
  bool curses_behind_ = false;  // frames were sent since curses drew its own
  Snapshot shown_{};
  Snapshot next_{};
  bool shown_valid_ = false;          // false: the next frame repaints everything
  bool input_dead_ = false;           // the terminal gives no more keys
  uint64_t shown_generation_ = 0;     // video memory's generation in shown_
  uint64_t snapshot_generation_ = 0;  // and in next_
  int notice_height_ = 0, notice_width_ = 0;
};

}  // namespace

std::unique_ptr<FrontEnd> MakeTerminalFrontEnd() { return std::make_unique<TerminalFrontEnd>(); }

}  // namespace platform
