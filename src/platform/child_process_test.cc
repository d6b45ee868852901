#include "platform/child_process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "testing/scratch_dir.h"

namespace {

// The program's exit code, a signal's, one that cannot start; its folder,
// its standard input on /dev/null and its output and errors in the log.
TEST(RunProgram, RunsInTheFolderWithItsOutputInTheLogAndTellsHowItEnded) {
  ScratchDir dir(ScratchDir::kStay);
  const std::string log = dir.Path("log");
  ScratchDir::Put(dir.Path("here"), "in the folder\n");
  const struct {
    std::vector<std::string> args;
    int want;
    std::string logged;
  } cases[] = {
      {{"/bin/sh", "-c", "cat here; cat; echo err >&2; exit 3"}, 3, "in the folder\nerr\n"},
      {{"/bin/sh", "-c", "kill -TERM $$"}, 128 + 15, ""},
      {{dir.Path("no-such-program"), "x"},
       127,
       "cannot run " + dir.Path("no-such-program") + ": No such file or directory\n"},
  };
  platform::SignalsHeld signals;
  for (const auto& c : cases) {
    EXPECT_EQ(platform::RunProgram(c.args, dir.path().string(), log, &signals), c.want)
        << c.args.back();
    EXPECT_EQ(ScratchDir::Get(log), c.logged) << c.args.back();
  }
  EXPECT_EQ(platform::RunProgram({"/bin/true"}, dir.Path("no-such-folder"), log, &signals), 127);
  EXPECT_EQ(signals.taken(), 0);
}

// A signal that ends the run, come while the program runs, ends the
// program's whole group at once and then the process, as it would have.
TEST(RunProgram, ASignalThatEndsTheRunEndsTheProgramFirst) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        platform::SignalsHeld signals;
        kill(getpid(), SIGTERM);  // held: it waits beside the program
        const int got = platform::RunProgram({"/bin/sh", "-c", "sleep 60 & sleep 60"}, "/",
                                             "/dev/null", &signals);
        std::fprintf(stderr, "ended %d taken %d\n", got, signals.taken());
      },
      ::testing::KilledBySignal(SIGTERM), "ended -1 taken 15");
}

}  // namespace
