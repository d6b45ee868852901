#include "platform/host.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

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
  if (host.front_end) host.front_end->Restore();
}

// SIGINT, SIGTERM, SIGHUP and SIGTSTP are blocked in every thread and taken
// here, so a signal becomes the quit request that every key loop ends on.
// SIGTSTP: the terminal back in its normal modes and the speaker silent while
// the process is stopped; the full screen and the tone again after SIGCONT.
void StopProcess() {
  if (host.front_end) host.front_end->Suspend();
  PauseSoundDevice();
  kill(getpid(), SIGSTOP);
  ResumeSoundDevice();
  if (host.front_end) host.front_end->Resume();
}

void SignalThread(sigset_t set) {
  for (;;) {
    int sig = 0;
    if (sigwait(&set, &sig) != 0) continue;
    if (sig == SIGTSTP) {
      StopProcess();
      continue;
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
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGHUP);
  sigaddset(&set, SIGTSTP);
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

void StartHost(int argc, char** argv, Session session) {
  SetCommandLine(argc, argv);
  host.session = session;
  ResetTextConsole();
  if (session == Session::kConsole) {
    const sigset_t signals = BlockSignals();
    if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)) {
      host.front_end = MakeTerminalFrontEnd();
    } else {
      host.front_end = MakeHeadlessFrontEnd(STDIN_FILENO);
    }
    // The lower rooms are handed what they need of the front end: the bell
    // and the display type.
    SetVideoMode(host.front_end->VideoMode());
    SetBellHook([] { host.front_end->Bell(); });
    // The signal thread uses the front end: it starts once the front end is
    // there, so a signal during start-up finds it whole.
    std::thread(SignalThread, signals).detach();
    host.front_end->StartInput();
  }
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
  std::fflush(stderr);
  _exit(code);
}
}  // namespace

void Halt(int code) { HaltWith(code, /*print_screen=*/true); }

bool StandardErrorIsTerminal() { return isatty(STDERR_FILENO) == 1; }

void SetCommandLine(int argc, char** argv) {
  host.argc = argc;
  host.argv = argv;
}

int ParamCount() { return host.argc > 0 ? host.argc - 1 : 0; }

const char* ParamStr(int n) { return n >= 0 && n < host.argc ? host.argv[n] : ""; }

}  // namespace platform
