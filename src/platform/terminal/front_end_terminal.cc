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
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "platform/pc/cp437.h"
#include "platform/pc/gate.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/text_console.h"
#include "platform/pc/video.h"
#include "platform/terminal/frame_changes.h"
#include "platform/terminal/front_end.h"
#include "platform/terminal/terminal_keys.h"

// Last: term.h defines a macro for every terminfo capability name.
#include "platform/terminal/curses_library.h"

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
constexpr wint_t kEsc = 0x1B;
constexpr uint8_t kCtrlL = 0x0C;

// What the terminal's terminfo entry says, read without starting curses:
// the video mode is asked for at start-up, before the view may clear the
// screen, and setupterm prints nothing.
struct TerminalProbe {
  std::string type;  // the terminfo name newterm gets
  bool colour = false;
};

bool HasString(const CursesCalls& c, const char* cap) {
  const char* s = c.tigetstr(cap);
  return s != nullptr && s != reinterpret_cast<const char*>(-1);
}

// The entries tried, in order, when TERM names none this host knows (an ssh
// session from a terminal whose entry is not installed here) or one that
// cannot address its cursor: nearly every terminal people use today speaks
// xterm's language, colours included; vt100 is the entry every terminfo
// database has.
constexpr const char* kFallbackTerminals[] = {"xterm-256color", "xterm", "vt100"};

// The terminal's own entry when it can drive the view, else the first
// fallback that exists. NO_COLOR (set and not empty) asks for no colours:
// the display is then the monochrome one. Without the terminal library:
// vt100 without colours (the view will not start).
TerminalProbe ProbeTerminal(const CursesCalls* curses) {
  TerminalProbe found{"vt100", false};
  if (curses == nullptr) return found;
  const CursesCalls& c = *curses;
  const char* no_color = std::getenv("NO_COLOR");
  const bool colour_wanted = no_color == nullptr || *no_color == '\0';
  auto probe = [&c, colour_wanted](const char* type, TerminalProbe* found) {
    int error = 0;
    if (c.setupterm(type, STDOUT_FILENO, &error) != OK) return false;
    const bool usable = HasString(c, "cup");
    if (usable) {
      const bool settable = HasString(c, "setaf") || HasString(c, "setf");
      *found = {type, colour_wanted && settable &&
                          terminal::ChooseColourScheme(c.tigetnum("colors"), c.tigetnum("pairs")) !=
                              ColourScheme::kMono};
    }
    c.del_curterm(*c.cur_term);
    return usable;
  };
  const char* env = std::getenv("TERM");
  if (env != nullptr && *env != '\0' && probe(env, &found)) return found;
  for (const char* type : kFallbackTerminals) {
    if (probe(type, &found)) return found;
  }
  return found;
}

// ncursesw converts wide characters through LC_CTYPE; under the C locale it
// draws every box character as a blank. Only LC_CTYPE is set: numbers and
// messages stay in the C locale, so the program's own output never depends
// on the user's locale.
void UseUtf8Ctype() {
  const char* set = std::setlocale(LC_CTYPE, "");
  if (set == nullptr || std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) {
    std::setlocale(LC_CTYPE, "C.UTF-8");
  }
}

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
    const ColourScheme scheme = SetUpColours();
    direct_ = BuildFrameCodes(scheme, &codes_);
    // Until the screen has been left once, ncurses writes out what it has
    // after every cursor move (it cannot tell a refresh from a terminfo
    // program's own move): three writes a frame. Leaving and taking the
    // screen at once, before anything is drawn, makes a frame one write.
    curses_->endwin();
    curses_->doupdate();
    return true;
  }

  ColourScheme SetUpColours() {
    ColourScheme scheme = ColourScheme::kMono;
    const CursesCalls& c = *curses_;
    if (probe_.colour && c.has_colors() && c.start_color() == OK) {
      scheme = terminal::ChooseColourScheme(*c.COLORS, *c.COLOR_PAIRS);
      // On 8 colours all 64 pairs are needed and pair 0 cannot be set up:
      // declare it light grey on black, the PC's 07h.
      if (scheme == ColourScheme::kEight) c.assume_default_colors(COLOR_WHITE, COLOR_BLACK);
      for (const terminal::PairColours& p : terminal::PairsFor(scheme)) {
        c.init_pair(static_cast<short>(p.pair), static_cast<short>(p.fg), static_cast<short>(p.bg));
      }
    }
    for (int a = 0; a < 256; ++a) {
      const terminal::CellStyle style = terminal::StyleFor(scheme, static_cast<uint8_t>(a));
      attr_t attrs = A_NORMAL;
      if (style.bold) attrs |= A_BOLD;
      if (style.blink) attrs |= A_BLINK;
      if (style.underline) attrs |= A_UNDERLINE;
      if (style.reverse) attrs |= A_REVERSE;
      looks_[a] = {attrs, static_cast<short>(style.pair), style.invisible};
    }
    return scheme;
  }

  // The sequences of a frame sent without curses (frame_changes.h), as
  // curses would send them: through tputs, with the entry's padding. False
  // when the terminal needs what only curses does: no UTF-8, no cursor
  // addressing, a look whose sequence the entry lacks, attributes that do
  // not mix with colours, or attributes that take a cell of their own.
  bool BuildFrameCodes(ColourScheme scheme, terminal::FrameCodes* codes) {
    const CursesCalls& c = *curses_;
    if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) return false;
    if (!HasString(c, "cup") || !HasString(c, "sgr0") || c.tigetnum("xmc") > 0) return false;
    const bool colour = scheme != ColourScheme::kMono;
    if (colour && (!HasString(c, "setaf") || !HasString(c, "setab") || c.tigetnum("ncv") > 0)) {
      return false;
    }
    std::array<terminal::PairColours, 256> pairs{};
    pairs[0] = {0, COLOR_WHITE, COLOR_BLACK};  // curses' pair 0 unless told otherwise
    for (const terminal::PairColours& p : terminal::PairsFor(scheme)) pairs[p.pair] = p;
    // Pair 0 under eight colours is the terminal's own colours, taken as
    // light grey on black (SetUpColours).
    auto colours = [&](int pair, std::string* out) {
      if (!colour) return;
      if (scheme == ColourScheme::kEight && pair == 0 && HasString(c, "op")) {
        Put(c, c.tigetstr("op"), out);
        return;
      }
      Put(c, c.tiparm(c.tigetstr("setaf"), pairs[pair].fg), out);
      Put(c, c.tiparm(c.tigetstr("setab"), pairs[pair].bg), out);
    };
    for (int a = 0; a < 256; ++a) {
      const terminal::CellStyle style = terminal::StyleFor(scheme, static_cast<uint8_t>(a));
      std::string look;
      Put(c, c.tigetstr("sgr0"), &look);
      const std::pair<bool, const char*> modes[] = {{style.bold, "bold"},
                                                    {style.blink, "blink"},
                                                    {style.underline, "smul"},
                                                    {style.reverse, "rev"}};
      for (const auto& [on, cap] : modes) {
        if (!on) continue;
        if (!HasString(c, cap)) return false;
        Put(c, c.tigetstr(cap), &look);
      }
      colours(style.pair, &look);
      codes->looks[a] = look;
      codes->blank[a] = style.invisible;
    }
    codes->normal.clear();
    Put(c, c.tigetstr("sgr0"), &codes->normal);
    colours(0, &codes->normal);
    codes->move = [&c, cup = c.tigetstr("cup")](int row, int column, std::string* out) {
      Put(c, c.tiparm(cup, row, column), out);
    };
    return true;
  }

  // Appends a terminfo string as tputs sends it (padding included).
  static void Put(const CursesCalls& c, const char* sequence, std::string* out) {
    if (sequence == nullptr || sequence == reinterpret_cast<const char*>(-1)) return;
    put_into = out;
    c.tputs(sequence, 1, [](int byte) {
      put_into->push_back(static_cast<char>(byte));
      return byte;
    });
    put_into = nullptr;
  }
  static inline std::string* put_into = nullptr;  // where Put's tputs writes

  // Sends bytes to the terminal whole; a terminal that takes no more ends
  // the frame (as curses does).
  static void WriteAll(const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
      if (n > 0) {
        done += static_cast<size_t>(n);
      } else if (n < 0 && errno == EAGAIN) {
        pollfd out{STDOUT_FILENO, POLLOUT, 0};
        poll(&out, 1, 100);
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else {
        return;
      }
    }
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
    const CursesCalls& c = *curses_;
    c.wtimeout(*c.stdscr, 0);
    while (!KeyBufferFull()) {
      wint_t key = 0;
      const int status = c.wget_wch(*c.stdscr, &key);
      if (status == ERR) return;
      terminal::KeyEvent event = terminal::DecodeKey(status == KEY_CODE_YES, key);
      if (status == OK && key == kEsc) {
        // A character that came with the Esc (ncurses waited the escape
        // delay for it) is an Alt chord: Esc and the key. A function key
        // (or a resize) after it is taken as itself, after the Esc.
        wint_t next = 0;
        const int next_status = c.wget_wch(*c.stdscr, &next);
        if (next_status == OK) {
          event = terminal::DecodeAltChord(false, next);
        } else if (next_status == KEY_CODE_YES) {
          PushKey(event.code);
          event = terminal::DecodeKey(true, next);
        }
      }
      switch (event.kind) {
        case terminal::KeyEvent::Kind::kNone:
          break;
        case terminal::KeyEvent::Kind::kChar:
          // Ctrl-L draws the whole screen again, as in most full-screen
          // programs; the program gets its code too, as the PC gave it.
          if (event.code == kCtrlL) shown_valid_ = false;
          PushKey(event.code);
          break;
        case terminal::KeyEvent::Kind::kExtended:
          PushExtendedKey(event.code);
          break;
        case terminal::KeyEvent::Kind::kQuit:
          // As SIGINT: the host's signal thread ends the run in order, or on
          // its own when the foreground is too busy (a long compile).
          RequestQuit();
          kill(getpid(), SIGINT);
          break;
        case terminal::KeyEvent::Kind::kSuspend:
          // Raw mode keeps the terminal from sending it: the host's signal
          // thread stops the process in order (terminal, then sound).
          kill(getpid(), SIGTSTP);
          break;
        case terminal::KeyEvent::Kind::kResize:
          shown_valid_ = false;
          break;
      }
    }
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
        WriteAll(frame_);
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
        PutCell(i / 2, next_.cells[i], next_.cells[i + 1]);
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

  void PutCell(int cell, uint8_t character, uint8_t attribute) {
    const Look& look = looks_[attribute];
    const wchar_t text[2] = {
        static_cast<wchar_t>(look.invisible ? U' ' : Cp437ToUnicode(character)), L'\0'};
    cchar_t wide;
    curses_->setcchar(&wide, text, look.attrs, look.pair, nullptr);
    // wadd_wchnstr neither moves the cursor nor wraps, so the bottom-right
    // cell is written like any other.
    curses_->mvwadd_wchnstr(*curses_->stdscr, cell / kScreenColumns, cell % kScreenColumns, &wide,
                            1);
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

  struct Look {
    attr_t attrs = A_NORMAL;
    short pair = 0;
    bool invisible = false;
  };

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
  std::array<Look, 256> looks_{};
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
