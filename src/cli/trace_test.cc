#include "cli/trace.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "platform/pc/pc_seams.h"
#include "platform/pc/speaker.h"
#include "platform/pc/text_console.h"
#include "platform/pc/tick.h"
#include "player/controls.h"
#include "testing/machine/machine_reset.h"
#include "testing/scratch_dir.h"
#include "toolkit/toolkit.h"

namespace {

class TraceTest : public ::testing::Test {
 protected:
  void SetUp() override { testing_support::ResetMachine(); }
  void TearDown() override { platform::ResetTicks(); }

  // Runs the trace; its standard output and error land in out_ and err_.
  int Trace(int ticks, const std::string& source, int begin = -1, int end = -1) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    auto given = [](int v) { return v < 0 ? std::string() : std::to_string(v); };
    const int code = RunTrace(ticks, source, given(begin), given(end));
    out_ = testing::internal::GetCapturedStdout();
    err_ = testing::internal::GetCapturedStderr();
    return code;
  }

  // The position column of every line.
  std::string Positions() const {
    std::istringstream in(out_);
    std::string line, positions;
    while (std::getline(in, line)) {
      std::istringstream fields(line);
      int tick = 0, position = 0;
      fields >> tick >> position;
      positions += std::to_string(position) + " ";
    }
    return positions;
  }

  ScratchDir dir_;
  std::string out_, err_;
};

TEST_F(TraceTest, PrintsTheStateAfterEachTick) {
  // The last column is the source line of the position's phase.
  ScratchDir::Put("two.mus", "; two phases\r\n4A 2\r\n\r\nENDPLW\r\n");
  EXPECT_EQ(Trace(8, "two"), 0);
  EXPECT_EQ(out_,
            "1 1 5 1 3 878 2\n"
            "2 1 4 1 3 878 2\n"
            "3 1 3 1 3 878 2\n"
            "4 1 2 1 3 878 2\n"
            "5 1 1 1 3 878 2\n"
            "6 1 0 1 3 878 2\n"
            "7 2 0 0 3 off 4\n"
            "8 2 0 0 3 off 4\n");
  // The compile log goes to standard error, as lines.
  EXPECT_NE(err_.find("- Opening TWO.MUS\n"), std::string::npos) << err_;
  EXPECT_NE(err_.find("- Ready.\n"), std::string::npos) << err_;
  EXPECT_EQ(err_.find('\r'), std::string::npos);
  EXPECT_FALSE(PlimaLinked());  // unlinked again at the end
}

TEST_F(TraceTest, PlayRangeIsSetBeforePlaying) {
  ScratchDir::Put("four.mus", "4C 1\r\n4D 1\r\n4E 1\r\n4F 1\r\n");
  struct Case {
    int begin, end;
    const char* positions;
  } cases[] = {
      {-1, -1, "1 1 1 2 2 2 3 3 3 4 4 4 1 1 1 "},
      {2, 3, "2 2 2 3 3 3 2 2 2 3 3 3 2 2 2 "},  // from the begin on, as R after B and E
      {-1, 2, "1 1 1 2 2 2 1 1 1 2 2 2 1 1 1 "},
      {3, -1, "3 3 3 4 4 4 3 3 3 4 4 4 3 3 3 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.begin << ".." << c.end);
    SetUp();
    EXPECT_EQ(Trace(15, "FOUR.MUS", c.begin, c.end), 0);
    EXPECT_EQ(Positions(), c.positions);
  }
}

TEST_F(TraceTest, ARangeOutsideTheMusicIsRefused) {
  ScratchDir::Put("four.mus", "4C 1\r\n4D 1\r\n4E 1\r\n4F 1\r\n");
  struct Case {
    int begin, end;
  } cases[] = {{0, 2}, {3, 3}, {3, 2}, {1, 5}, {4, -1}, {-1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.begin << ".." << c.end);
    SetUp();
    EXPECT_EQ(Trace(5, "four", c.begin, c.end), 2);
    EXPECT_EQ(out_, "");
    EXPECT_NE(err_.find("play range"), std::string::npos) << err_;
    EXPECT_FALSE(PlimaLinked());
  }
}

TEST_F(TraceTest, BoundsFromLabelsAndLines) {
  // Phases: 1 line 2, 2 line 4 (after :MID), 3 line 5, 4 line 8.
  ScratchDir::Put("tune.mus", "; bounds\n4C 1\n:mid\n4D 1\n4E 1\n\n; the last\n4F 1\n");
  struct Case {
    const char* begin;
    const char* end;
    const char* positions;
  } cases[] = {
      {":MID", "", "2 2 2 3 3 3 4 4 4 2 2 2 3 3 3 "},
      {":mid", "@5", "2 2 2 3 3 3 2 2 2 3 3 3 2 2 2 "},  // labels in any case
      {"@3", "@6", "2 2 2 3 3 3 4 4 4 2 2 2 3 3 3 "},    // the first phase at or after the line
      {"1", "@2", "1 1 1 2 2 2 3 3 3 4 4 4 1 1 1 "},     // line 2 is phase 1: no range
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.begin << ".." << c.end);
    SetUp();
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int code = RunTrace(15, "tune", c.begin, c.end);
    out_ = testing::internal::GetCapturedStdout();
    err_ = testing::internal::GetCapturedStderr();
    if (std::string(c.end) == "@2") {
      EXPECT_EQ(code, 2);
      EXPECT_NE(err_.find("the play range 1..1 is not within"), std::string::npos) << err_;
      continue;
    }
    EXPECT_EQ(code, 0) << err_;
    EXPECT_EQ(Positions(), c.positions);
  }
  // A label or a line that names no phase.
  for (const auto& [begin, why] : {std::pair{":NONE", "--begin :NONE: no label :NONE in the tune"},
                                   std::pair{"@9", "--begin @9: no phase at or after line 9"}}) {
    SetUp();
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(RunTrace(5, "tune", begin, ""), 2);
    testing::internal::GetCapturedStdout();
    err_ = testing::internal::GetCapturedStderr();
    EXPECT_NE(err_.find(why), std::string::npos) << err_;
  }
}

// The trace's line of a tick, counted from 1.
std::string LineOf(const std::string& out, int tick) {
  std::istringstream in(out);
  std::string line;
  for (int i = 1; std::getline(in, line); ++i) {
    if (i == tick) return line;
  }
  return "";
}

TEST_F(TraceTest, ABeginStartsAsTheTuneSoundsThere) {
  // The speed and the loop counter are set before :TOP: from :TOP on the
  // tune plays FAST and loops twice (36 ticks a round), then ends; with
  // NORMAL and X1 at 0 its loop would run 256 times.
  ScratchDir::Put("tune.mus",
                  "SPEED fast\nMOV X1 2\n:TOP\n4C 4\n4E 4\n4G+ 8\nP 2\nDEC X1\n"
                  "JNZ X1 :TOP\nENDPLW\n");
  struct Case {
    const char* name;
    const char* begin;
    const char* end;
    bool once;
    int tick;
    const char* line;  // the trace's line at that tick
  } cases[] = {
      {"from :TOP at FAST", ":TOP", "", false, 1, "1 3 7 1 2 522 4"},
      {"the second round", ":TOP", "", false, 37, "37 3 7 1 2 522 4"},
      {"then the end", ":TOP", "", false, 73, "73 9 0 0 2 off 10"},
      {"a begin inside the loop: X1 still 2, so two rounds", "5", "", false, 57,
       "57 9 0 0 2 off 10"},
      {"--once: the range once, then STOP", "3", "4", true, 17, "17 4 0 0 2 off 5"},
      {"without --once the range wraps", "3", "4", false, 17, "17 3 7 1 2 522 4"},
      {"--once over the whole tune", "", "", true, 80, "80 9 0 0 2 off 10"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int code = RunTrace(80, "tune", c.begin, c.end, c.once);
    out_ = testing::internal::GetCapturedStdout();
    err_ = testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, 0) << err_;
    EXPECT_EQ(LineOf(out_, c.tick), c.line);
  }
}

TEST_F(TraceTest, ABeginTheTuneNeverReachesIsRefused) {
  ScratchDir::Put("ends.mus", "4C 1\nENDPLW\n4D 1\n4E 1\n");       // phase 3 after the end
  ScratchDir::Put("loops.mus", ":A\n4C 1\nJMP :A\n4D 1\n4E 1\n");  // phase 3 past the loop
  for (const char* tune : {"ends", "loops"}) {
    SCOPED_TRACE(tune);
    SetUp();
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(RunTrace(5, tune, "3", "", false), 2);
    out_ = testing::internal::GetCapturedStdout();
    err_ = testing::internal::GetCapturedStderr();
    EXPECT_EQ(out_, "");
    EXPECT_NE(err_.find("--begin 3: the tune played from its start never reaches phase 3"),
              std::string::npos)
        << err_;
    EXPECT_FALSE(PlimaLinked());
  }
}

TEST_F(TraceTest, AFailedCompileEndsWithCode1) {
  EXPECT_EQ(Trace(5, "missing"), 1);
  EXPECT_EQ(out_, "");
  EXPECT_NE(err_.find("! ERROR: "), std::string::npos) << err_;
}

}  // namespace
