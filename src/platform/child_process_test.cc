#include "platform/child_process.h"

#include <gtest/gtest.h>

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
  for (const auto& c : cases) {
    EXPECT_EQ(platform::RunProgram(c.args, dir.path().string(), log), c.want) << c.args.back();
    EXPECT_EQ(ScratchDir::Get(log), c.logged) << c.args.back();
  }
  EXPECT_EQ(platform::RunProgram({"/bin/true"}, dir.Path("no-such-folder"), log), 127);
}

}  // namespace
