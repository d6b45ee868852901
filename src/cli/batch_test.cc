#include "cli/batch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "platform/pc/pc_seams.h"
#include "platform/pc/tick.h"
#include "testing/machine/machine_reset.h"
#include "testing/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

class BatchTest : public ::testing::Test {
 protected:
  void SetUp() override { testing_support::ResetMachine(); }
  void TearDown() override { platform::ResetTicks(); }

  // Runs the command line's batch mode; standard output and error land in
  // out_ and err_.
  int Run(std::vector<std::string> args) {
    args.insert(args.begin(), "dezazur");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    const Options options = ParseOptions(static_cast<int>(argv.size()), argv.data());
    EXPECT_NE(options.mode, RunMode::kBadUsage) << options.error;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int code = RunBatch(options);
    out_ = testing::internal::GetCapturedStdout();
    err_ = testing::internal::GetCapturedStderr();
    return code;
  }

  std::set<std::string> Listing() const {
    std::set<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(dir_.path())) {
      names.insert(fs::relative(e.path(), dir_.path()).string());
    }
    return names;
  }

  ScratchDir dir_;
  std::string out_, err_;
};

// The .PLW comes from the console, --compile and --pas only; -o names the
// output of --compile and --pas; an output that cannot be written is found
// before the compile, which then never opens its source.
TEST_F(BatchTest, EachModeWritesItsOwnOutputsOnly) {
  struct Case {
    std::vector<std::string> args;
    int code;
    std::set<std::string> files;  // beside tune.mus and the folder out
    const char* says;             // on standard output or error
  } cases[] = {
      {{"--compile", "tune"}, 0, {"tune.plw"}, "* Saving TUNE.PLW"},
      {{"--pas", "tune"}, 0, {"tune.plw", "tune.pas"}, "- Ready."},
      {{"--trace", "3", "tune"}, 0, {}, "- Ready."},
      {{"--render", "tune.wav", "tune"}, 0, {"tune.wav"}, "rendered"},
      {{"-o", "out/Song.PLW", "--compile", "tune"}, 0, {"out/Song.PLW"}, "* Saving out/Song.PLW"},
      {{"--pas", "--output", "out/My.Pas", "tune"}, 0, {"tune.plw", "out/My.Pas"}, "- Ready."},
      {{"--compile", "-o", "nowhere/t.plw", "tune"},
       1,
       {},
       "dezazur: cannot write nowhere/t.plw: no such folder nowhere"},
      {{"--pas", "-o", "out", "tune"}, 1, {}, "dezazur: cannot write out: it is a folder"},
      {{"--render", "tune.mp3", "tune"}, 1, {}, "the extension names no format"},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& a : c.args) line += a + " ";
    SCOPED_TRACE(line);
    for (const auto& e : fs::directory_iterator(dir_.path())) fs::remove_all(e.path());
    fs::create_directory(dir_.path() / "out");
    ScratchDir::Put("tune.mus", "4A 1\r\nENDPLW\r\n");
    EXPECT_EQ(Run(c.args), c.code) << err_;
    std::set<std::string> expected = {"out", "tune.mus"};
    expected.insert(c.files.begin(), c.files.end());
    EXPECT_EQ(Listing(), expected);
    EXPECT_NE((out_ + err_).find(c.says), std::string::npos) << out_ << err_;
    if (c.code != 0) {
      EXPECT_EQ((out_ + err_).find("Opening"), std::string::npos) << "compiled before the check";
    }
  }
}

}  // namespace
