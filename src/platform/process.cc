#include "platform/process.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/files/atomic_file.h"
#include "platform/pc/cp437.h"
#include "platform/pc/gate.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/speaker.h"
#include "platform/pc/text_console.h"
#include "platform/pc/tick.h"
#include "platform/pc/video.h"
#include "platform/sound/sound_device.h"
#include "platform/terminal/front_end.h"

namespace platform {
namespace {

struct Host {
  Session session = Session::kBatch;
  std::unique_ptr<FrontEnd> front_end;
  std::once_flag halting;
  int argc = 0;
  char** argv = nullptr;
};
Host host;

// How long an orderly end may take after a signal before the host gives the
// terminal back and leaves on its own.
constexpr auto kOrderlyEndGrace = std::chrono::seconds(3);

[[noreturn]] void HaltWith(int code, bool print_screen);

void ShutDownMachine() {
  StopRealTimeTick();
  SpeakerOff();
  CloseSoundDevice();
  CloseSpeakerDevice();
  if (host.front_end) host.front_end->Restore();
}

// What a signal does to the run. Every signal here is blocked in every
// thread and taken by the signal thread, so none of them can end the process
// with the terminal raw or the speaker sounding.
enum class SignalAction {
  kQuit,  // the orderly end: the quit request that every key loop ends on
  kStop,  // Ctrl-Z: stop where a job-control shell can continue the run
  kDie,   // the machine shut down, then the signal's own default action
          // (SIGQUIT's core dump included)
};
struct SignalRow {
  int number;
  SignalAction action;
};
constexpr SignalRow kSignals[] = {
    {SIGINT, SignalAction::kQuit},  {SIGTERM, SignalAction::kQuit}, {SIGHUP, SignalAction::kQuit},
    {SIGTSTP, SignalAction::kStop}, {SIGQUIT, SignalAction::kDie},  {SIGUSR1, SignalAction::kDie},
    {SIGUSR2, SignalAction::kDie},  {SIGALRM, SignalAction::kDie},  {SIGVTALRM, SignalAction::kDie},
    {SIGPROF, SignalAction::kDie},  {SIGXCPU, SignalAction::kDie},  {SIGPWR, SignalAction::kDie},
};

SignalAction ActionOf(int sig) {
  for (const SignalRow& row : kSignals) {
    if (row.number == sig) return row.action;
  }
  return SignalAction::kQuit;
}

// The process group and the parent of a process, from /proc/PID/stat
// ("pid (comm) state ppid pgrp session ..."; comm may hold blanks and
// parentheses, so the fields are read after the last ")").
struct ProcessIds {
  pid_t parent = 0;
  pid_t group = 0;
  pid_t session = 0;
};
bool ReadProcessIds(const char* stat_path, ProcessIds* ids) {
  FILE* f = std::fopen(stat_path, "r");
  if (f == nullptr) return false;
  char buf[1024];
  const size_t n = std::fread(buf, 1, sizeof buf - 1, f);
  std::fclose(f);
  buf[n] = '\0';
  const char* close = std::strrchr(buf, ')');
  if (close == nullptr) return false;
  char state = 0;
  int parent = 0, group = 0, session = 0;
  if (std::sscanf(close + 1, " %c %d %d %d", &state, &parent, &group, &session) != 4) return false;
  *ids = {parent, group, session};
  return true;
}

// A stop can be undone only when the process group is not orphaned: some
// member has its parent in another group of the same session (the
// job-control shell that started the job, and will send SIGCONT on `fg`).
// In an orphaned group (under a shell without job control: `sh -c`, a
// wrapper script, `ssh -t host dezazur tune`) nothing ever would, and the
// kernel drops a stop by SIGTSTP's own default action there; so does this.
bool GroupCanBeContinued() {
  const pid_t group = getpgrp();
  DIR* proc = opendir("/proc");
  if (proc == nullptr) {
    // Without /proc: the parent alone, as a shell that forked the run would be.
    const pid_t parent = getppid();
    return getpgid(parent) != group && getsid(parent) == getsid(0);
  }
  bool can = false;
  char path[300];
  while (dirent* entry = readdir(proc)) {
    if (entry->d_name[0] < '1' || entry->d_name[0] > '9') continue;
    ProcessIds member;
    std::snprintf(path, sizeof path, "/proc/%s/stat", entry->d_name);
    if (!ReadProcessIds(path, &member) || member.group != group) continue;
    ProcessIds parent;
    std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(member.parent));
    if (ReadProcessIds(path, &parent) && parent.group != group &&
        parent.session == member.session) {
      can = true;
      break;
    }
  }
  closedir(proc);
  return can;
}

// SIGTSTP: the terminal back in its normal modes and the speaker silent while
// the process is stopped; the full screen and the tone again after SIGCONT.
// The whole process group stops, as the terminal's own Ctrl-Z stops it: under
// a wrapper (`make run`, `sh -c`, a script) the job-control shell waits on
// the wrapper, and sees the job stopped (so that `fg` continues it) only when
// the wrapper stops too. Where nothing could continue the run, the stop
// changes nothing.
void StopProcess() {
  if (!GroupCanBeContinued()) return;
  if (host.front_end) host.front_end->Suspend();
  PauseSoundDevice();
  PauseSpeakerDevice();
  kill(0, SIGSTOP);
  ResumeSpeakerDevice();
  ResumeSoundDevice();
  if (host.front_end) host.front_end->Resume();
}

// The machine shut down (tick stopped, speaker silent, terminal restored),
// then the signal again with its default action, unblocked in this thread, so
// the process ends as the signal ends it: SIGQUIT with its core dump.
[[noreturn]] void DieOf(int sig) {
  std::call_once(host.halting, [] { ShutDownMachine(); });
  std::fflush(stdout);
  std::fflush(stderr);
  signal(sig, SIG_DFL);
  sigset_t one;
  sigemptyset(&one);
  sigaddset(&one, sig);
  pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
  raise(sig);
  _exit(128 + sig);
}

void SignalThread(sigset_t set) {
  pthread_setname_np(pthread_self(), "dezazur-signals");
  for (;;) {
    int sig = 0;
    if (sigwait(&set, &sig) != 0) continue;
    switch (ActionOf(sig)) {
      case SignalAction::kStop:
        StopProcess();
        continue;
      case SignalAction::kDie:
        DieOf(sig);
      case SignalAction::kQuit:
        break;
    }
    RequestQuit();
    std::this_thread::sleep_for(kOrderlyEndGrace);
    // The foreground did not reach its end (a long compile, a stuck write):
    // leave without it, but never with the terminal in raw mode.
    HaltWith(128 + sig, /*print_screen=*/false);
  }
}

// Blocked before any other thread starts, so that every thread inherits the
// mask and only the signal thread takes them.
sigset_t BlockSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (const SignalRow& row : kSignals) sigaddset(&set, row.number);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  return set;
}

// The used rows of the final screen: trailing blanks and trailing empty rows
// dropped, high intensity as bold when the output is a terminal.
void PrintScreen() {
  uint8_t page[kVideoPageBytes];
  {
    InterruptsOff gate;
    std::copy_n(VideoPage(kColorVideoSegment), kVideoPageBytes, page);
  }
  const bool bold_ok = isatty(STDOUT_FILENO);
  std::vector<std::string> rows;
  for (int row = 1; row <= kScreenRows; ++row) {
    int last = 0;
    for (int col = 1; col <= kScreenColumns; ++col) {
      uint8_t c = page[CellOffset(col, row)];
      if (c != ' ' && c != 0) last = col;
    }
    std::string line;
    bool bold = false;
    for (int col = 1; col <= last; ++col) {
      uint8_t c = page[CellOffset(col, row)];
      bool high = (page[CellOffset(col, row) + 1] & 0x08) != 0;
      if (bold_ok && high != bold) {
        line += high ? "\x1b[1m" : "\x1b[22m";
        bold = high;
      }
      line +=
          c == 0 ? std::string(" ") : Cp437ToUtf8(std::string_view(reinterpret_cast<char*>(&c), 1));
    }
    if (bold) line += "\x1b[22m";
    rows.push_back(line);
  }
  while (!rows.empty() && rows.back().empty()) rows.pop_back();
  for (const std::string& r : rows) std::printf("%s\n", r.c_str());
}

}  // namespace

void OccupyStandardDescriptors() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free descriptor: this one, as the lower ones are in use.
    const int got = open("/dev/null", fd == STDIN_FILENO ? O_WRONLY : O_RDONLY);
    if (got >= 0 && got != fd) close(got);
  }
}

void StartHost(int argc, char** argv, Session session) {
  SetCommandLine(argc, argv);
  host.session = session;
  PrepareAtomicReplace();
  ResetTextConsole();
  if (session == Session::kServer) signal(SIGPIPE, SIG_IGN);
  if (session == Session::kConsole) {
    const sigset_t signals = BlockSignals();
    if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)) {
      host.front_end = MakeTerminalFrontEnd();
    } else {
      host.front_end = MakeHeadlessFrontEnd(STDIN_FILENO);
    }
    // The lower modules are handed what they need of the front end: the bell
    // and the display type.
    SetVideoMode(host.front_end->VideoMode());
    SetBellHook([] { host.front_end->Bell(); });
    // The signal thread uses the front end: it starts once the front end is
    // there, so a signal during start-up finds it whole.
    std::thread(SignalThread, signals).detach();
    host.front_end->StartInput();
  }
}

void PlainLine(std::string_view text) {
  if (host.front_end) host.front_end->PlainLine(text);
}

void ShowFullScreen() {
  if (host.front_end) host.front_end->EnterFullScreen();
}

namespace {
void HaltWith(int code, bool print_screen) {
  std::call_once(host.halting, [print_screen] {
    ShutDownMachine();
    if (print_screen && host.session == Session::kConsole) PrintScreen();
  });
  std::fflush(stdout);
  if (!StandardOutputOk() && code == 0) code = 1;
  if (host.front_end && host.front_end->FailedToShow() && code == 0) code = 1;
  std::fflush(stderr);
  RemoveTemporaryFiles();
  _exit(code);
}
}  // namespace

void Halt(int code) { HaltWith(code, /*print_screen=*/true); }

bool StandardOutputOk() {
  static std::atomic<bool> reported{false};
  if (!std::ferror(stdout)) return true;
  const int err = errno;
  if (!reported.exchange(true) && err != EPIPE) {
    if (err != 0) {
      TellUser(std::string("cannot write standard output: ") + std::strerror(err));
    } else {
      TellUser("cannot write standard output");
    }
  }
  return false;
}

void TellUser(std::string_view text) {
  std::fprintf(stderr, "dezazur: %.*s\n", static_cast<int>(text.size()), text.data());
}

bool StandardErrorIsTerminal() { return isatty(STDERR_FILENO) == 1; }

void SetCommandLine(int argc, char** argv) {
  host.argc = argc;
  host.argv = argv;
}

int ParamCount() { return host.argc > 0 ? host.argc - 1 : 0; }

const char* ParamStr(int n) { return n >= 0 && n < host.argc ? host.argv[n] : ""; }

}  // namespace platform
