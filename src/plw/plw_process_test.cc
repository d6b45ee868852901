// The player library inside a program's process: the exit hook of a
// program that forgot to unlink and of one whose other thread still calls,
// a call from a signal handler, a program's own SDL beside the library's,
// a forked child and the library unloaded.
#include <SDL.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <malloc.h>
#include <pthread.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "plw/plw.h"
#include "plw/plw_test.h"
#include "testing/samples.h"
#include "testing/scratch_dir.h"

namespace {

using plw_testing::kTune;
using plw_testing::kTuneLen;
using plw_testing::PlaysToItsEnd;
using plw_testing::PlwTest;
using plw_testing::Status;

// Plays a long note into the raw file and ends, still linked and playing.
[[noreturn]] void ForgetfulProgram(const std::string& raw) {
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", raw.c_str(), 1);
  const PlimaPhase long_note[] = {{0, 0, 0}, {4, 10, 1000}, {0, 1, 0}, {0, 1, 0}};
  LoadPlimaMEMO(2, long_note);
  LinkPlima(PLIMA_ON);
  SetPlima(PLIMA_ON);
  while (Status().Position == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  exit(Status().Playing && PlimaError()[0] == '\0' ? 0 : 3);
}

// A program that ends while a long note sounds, still linked: the exit hook
// stops it, and the recording of the sound device ends in silence.
TEST(PlwExitTest, TheExitHookSilencesAProgramThatForgotToUnlink) {
  // The child starts afresh, as this process may have run the library's
  // threads, and runs the test again up to EXPECT_EXIT: it finds the file's
  // name in the environment and makes no scratch folder of its own.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const char* inherited = getenv("PLW_TEST_RAW");
  std::optional<ScratchDir> dir;
  std::string raw;
  if (inherited) {
    raw = inherited;
  } else {
    dir.emplace(ScratchDir::kStay);
    raw = dir->Path("out.raw");
    setenv("PLW_TEST_RAW", raw.c_str(), 1);
  }
  // One statement for both: the child finds its death test by the line.
  EXPECT_EXIT(ForgetfulProgram(raw), ::testing::ExitedWithCode(0), "");
  if (inherited) return;
  unsetenv("PLW_TEST_RAW");
  const std::vector<int16_t> v = testing_support::ReadRawSamples(raw);
  ASSERT_GT(v.size(), 4800u) << "the device recorded next to nothing";
  size_t loud = 0;
  for (int16_t x : v) loud += x > 4000 || x < -4000;
  EXPECT_GT(loud, 2400u) << "the note never sounded";
  for (size_t i = v.size() - 100; i < v.size(); ++i) ASSERT_EQ(v[i], 0) << "sample " << i;
}

// SetPlima(OFF) from a signal handler, while the thread it interrupts is
// inside the library's calls, never deadlocks, and the player stops.
std::atomic<int> handled{0};
void StopFromHandler(int) {
  SetPlima(PLIMA_OFF);
  ++handled;
}

TEST_F(PlwTest, SetPlimaOffIsSafeInASignalHandler) {
  ASSERT_TRUE(LoadPlimaMEMO(kTuneLen, kTune));
  LinkPlima(PLIMA_ON);
  struct sigaction action {
  }, old{};
  action.sa_handler = StopFromHandler;
  sigaction(SIGUSR1, &action, &old);
  const pthread_t caller = pthread_self();
  std::atomic<bool> done{false};
  std::thread signaller([&] {
    for (int i = 0; i < 300; ++i) {
      pthread_kill(caller, SIGUSR1);
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    done = true;
  });
  PlimaStatus s;
  while (!done) {
    SetPlima(PLIMA_ON);
    SetPlimaSpeed(1 + rand() % 6);
    GetPlimaStatus(&s);
  }
  signaller.join();
  // Signals sent while one is pending merge into it: some ran, not all 300.
  EXPECT_GT(handled.load(), 0);
  SetPlima(PLIMA_ON);
  raise(SIGUSR1);
  EXPECT_FALSE(Status().Playing);
  sigaction(SIGUSR1, &old, nullptr);
  LinkPlima(PLIMA_OFF);
}

// A program with its own SDL (a window on the dummy video driver, a timer,
// its log function, a hint and a SIGINT handler of its own) links and
// unlinks the player with each kind of sound driver: afterwards it still
// has all of them, and once it quits its own subsystems nothing of SDL is
// left running.
int program_log_calls = 0;
void ProgramLog(void*, int, SDL_LogPriority, const char*) { ++program_log_calls; }
void ProgramSigint(int) {}
Uint32 ProgramTimer(Uint32 interval, void*) { return interval; }

TEST_F(PlwTest, AProgramsOwnSdlKeepsItsWindowTimerLogHintsAndSignals) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_TIMER), 0) << SDL_GetError();
  SDL_Window* window = SDL_CreateWindow("program", 0, 0, 64, 48, 0);
  ASSERT_NE(window, nullptr) << SDL_GetError();
  const SDL_TimerID timer = SDL_AddTimer(1000, ProgramTimer, nullptr);
  ASSERT_NE(timer, 0);
  SDL_LogSetOutputFunction(ProgramLog, nullptr);
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "0");
  struct sigaction mine {
  }, old{};
  mine.sa_handler = ProgramSigint;
  sigaction(SIGINT, &mine, &old);
  ASSERT_TRUE(LoadPlimaMEMO(kTuneLen, kTune));
  const std::string raw = dir_.Path("neighbour.raw");
  const char* drivers[] = {"dummy", "disk", "no-such-driver"};
  for (const char* driver : drivers) {
    SCOPED_TRACE(driver);
    setenv("SDL_AUDIODRIVER", driver, 1);
    setenv("SDL_DISKAUDIOFILE", raw.c_str(), 1);
    for (int i = 0; i < 2; ++i) {
      LinkPlima(PLIMA_ON);
      SetPlima(PLIMA_ON);
      LinkPlima(PLIMA_OFF);
    }
    EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO | SDL_INIT_TIMER | SDL_INIT_EVENTS),
              Uint32{SDL_INIT_VIDEO | SDL_INIT_TIMER | SDL_INIT_EVENTS});
    EXPECT_EQ(SDL_GetWindowFromID(SDL_GetWindowID(window)), window);
    SDL_LogOutputFunction log = nullptr;
    SDL_LogGetOutputFunction(&log, nullptr);
    EXPECT_EQ(log, &ProgramLog);
    EXPECT_STREQ(SDL_GetHint(SDL_HINT_NO_SIGNAL_HANDLERS), "0");
    struct sigaction now {};
    sigaction(SIGINT, nullptr, &now);
    EXPECT_EQ(now.sa_handler, &ProgramSigint);
  }
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  SDL_RemoveTimer(timer);
  SDL_DestroyWindow(window);
  SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_TIMER);
  EXPECT_EQ(SDL_WasInit(SDL_INIT_EVERYTHING), 0u);
  sigaction(SIGINT, &old, nullptr);
  SDL_LogSetOutputFunction(nullptr, nullptr);
  unsetenv("SDL_VIDEODRIVER");
}

// The note that the forking programs play: 880 Hz (5A) for 40 time units at
// HYPERFAST, 40 ticks (2.2 s), then the end.
const PlimaPhase kLongNote[] = {{0, 0, 0}, {5, 10, 40}, {0, 1, 0}, {0, 1, 0}};

// Plays kLongNote into the disk driver's file; while it sounds, fork_child
// (when given) forks a child that runs it and ends with exit(), which runs
// the exit hooks. Returns the samples from the first loud one on.
std::vector<int16_t> RecordLongNote(const std::string& raw, const std::function<int()>& fork_child,
                                    int* child_status) {
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", raw.c_str(), 1);
  EXPECT_TRUE(LoadPlimaMEMO(2, kLongNote));
  // Playing before the link: the note starts on the stream's first tick,
  // the same sample in every run. (Started after it, the note would begin
  // on whichever buffer follows the call, a buffer later on a busy machine.)
  SetPlimaSpeed(PLIMA_HYPERFAST);
  SetPlima(PLIMA_ON);
  LinkPlima(PLIMA_ON);
  while (Status().Position == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  if (fork_child) {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const pid_t child = fork();
    if (child == 0) exit(fork_child());
    waitpid(child, child_status, 0);
  }
  EXPECT_TRUE(PlaysToItsEnd(std::chrono::seconds(30)));
  LinkPlima(PLIMA_OFF);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  std::vector<int16_t> v = testing_support::ReadRawSamples(raw);
  auto loud = std::find_if(v.begin(), v.end(), [](int16_t x) { return x > 4000 || x < -4000; });
  v.erase(v.begin(), loud);
  while (!v.empty() && v.back() == 0) v.pop_back();
  return v;
}

// A child forked while the parent plays never touches the parent's device:
// its exit runs no clean-up of the parent's, its link is refused, and the
// parent's recording is the same, sample for sample, as without the fork.
TEST_F(PlwTest, AForkedChildLeavesTheParentsSoundAlone) {
  int status = 0;
  const std::vector<int16_t> alone = RecordLongNote(dir_.Path("alone.raw"), nullptr, nullptr);
  ASSERT_GT(alone.size(), 40u * 2600) << "the note did not sound its 40 ticks";
  const std::vector<int16_t> forked = RecordLongNote(
      dir_.Path("forked.raw"),
      [] {
        PlimaStatus s;
        if (!GetPlimaStatus(&s) || s.Linked || s.Playing) return 3;
        LinkPlima(PLIMA_ON);
        if (PlimaErrorCode() != PLIMA_ERROR_FORKED) return 4;
        LinkPlima(PLIMA_OFF);
        return 0;
      },
      &status);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "3: the child was linked; 4: its link was not refused";
  ASSERT_EQ(forked.size(), alone.size());
  EXPECT_TRUE(forked == alone) << "the parent's recording changed";
}

// With no sound device the tick comes from the real-time clock's thread,
// which a forked child does not have: the child's exit ends it cleanly (no
// std::terminate from the parent's thread handle), also after the child's
// own unlink, and the parent plays on.
TEST_F(PlwTest, AChildOfAProcessTickedByTheClockExitsCleanly) {
#if defined(__SANITIZE_ADDRESS__)
  // A child forked while the clock's thread holds the sanitizer's allocator
  // lock waits for it for ever in the leak check at its exit: the plain and
  // the thread-sanitizer builds check this case.
  GTEST_SKIP() << "the leak check of a forked child under AddressSanitizer";
#endif
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  ASSERT_TRUE(LoadPlimaMEMO(2, kLongNote));
  SetPlima(PLIMA_ON);
  LinkPlima(PLIMA_ON);
  EXPECT_EQ(PlimaErrorCode(), PLIMA_ERROR_NO_DEVICE) << PlimaError();
  ASSERT_TRUE(Status().Linked);
  struct Row {
    const char* what;
    int (*child)();
  };
  const Row rows[] = {
      {"exit(0) at once", [] { return 0; }},
      {"LinkPlima(OFF), then exit(0)", [] { return LinkPlima(PLIMA_OFF), 0; }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const pid_t child = fork();
    if (child == 0) exit(row.child());
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << (WIFSIGNALED(status) ? strsignal(WTERMSIG(status)) : "exit code")
        << (WIFEXITED(status) ? std::to_string(WEXITSTATUS(status)) : "");
  }
  const unsigned played = Status().Played;
  while (Status().Played == played) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_TRUE(Status().Playing);
  LinkPlima(PLIMA_OFF);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
}

// dlopen and dlclose over and over: each unload gives back all the library
// took (the phase table too), and a program that unloads it while linked
// is left with no thread of it running.
TEST_F(PlwTest, UnloadingFreesEverything) {
  const std::string copy = dir_.Path("libplw_copy.so");
  std::filesystem::copy_file(PLW_LIBRARY, copy);
  auto cycle = [&](bool link) {
    void* lib = dlopen(copy.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    auto load = reinterpret_cast<int (*)(unsigned, const PlimaPhase*)>(dlsym(lib, "LoadPlimaMEMO"));
    auto link_plima = reinterpret_cast<void (*)(int)>(dlsym(lib, "LinkPlima"));
    ASSERT_TRUE(load && link_plima);
    EXPECT_TRUE(load(kTuneLen, kTune));
    if (link) link_plima(PLIMA_ON);
    ASSERT_EQ(dlclose(lib), 0);
    EXPECT_EQ(dlopen(copy.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr) << "it stayed loaded";
  };
  for (int i = 0; i < 5; ++i) cycle(i % 2 == 0);
  const size_t before = mallinfo2().uordblks;
  for (int i = 0; i < 40; ++i) cycle(false);
  const size_t after = mallinfo2().uordblks;
  EXPECT_LT(after, before + 8004) << "40 cycles kept " << after - before << " bytes";
}

// exit() while another thread keeps linking and unlinking: the exit hook
// waits at most a tick for the call in progress, the calls after it return
// at once, and the process ends cleanly.
TEST(PlwExitTest, ExitDoesNotWaitForAnotherThreadsCalls) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        LoadPlimaMEMO(kTuneLen, kTune);
        std::thread([] {
          for (;;) {
            LinkPlima(PLIMA_ON);
            SetPlima(PLIMA_ON);
            LinkPlima(PLIMA_OFF);
          }
        }).detach();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
