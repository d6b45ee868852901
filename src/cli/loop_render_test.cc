// The render of a loop (--loop), sample by sample: the file is the straight
// render cut where the loop's second pass would begin; its splice (the
// loop's last sample followed by its first) is exactly the wave the player
// plays there; and the intro with three passes of the loop is the straight
// render of that length, pass by pass to within one sample of alignment.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "cli/render.h"
#include "platform/pc/pc_seams.h"
#include "platform/pc/tick.h"
#include "platform/sound/audio_file.h"
#include "testing/audio_reader.h"
#include "testing/machine/machine_reset.h"
#include "testing/scratch_dir.h"

namespace {

int64_t TickSample(int64_t k, int rate_hz) { return k * 65536 * rate_hz / 1193182; }

class LoopRenderTest : public ::testing::Test {
 protected:
  void SetUp() override { testing_support::ResetMachine(); }
  void TearDown() override { platform::ResetTicks(); }

  int Render(const std::string& source, const std::string& out, int rate_hz, double seconds,
             bool loop) {
    testing_support::ResetMachine();
    Options o;
    o.mode = RunMode::kRender;
    o.source = source;
    o.output = out;
    o.rate_hz = rate_hz;
    o.seconds = seconds;
    o.loop = loop;
    testing::internal::CaptureStderr();
    const int code = RunRender(o);
    err_ = testing::internal::GetCapturedStderr();
    return code;
  }
  static std::vector<int16_t> Samples(const std::string& path) {
    platform::AudioData data;
    std::string error;
    EXPECT_TRUE(platform::ReadAudioFile(path, &data, &error)) << error;
    return data.samples;
  }
  // The loop said on standard error: LOOPSTART and LOOPLENGTH.
  void SaidLoop(int64_t* start, int64_t* length) const {
    const size_t at = err_.find("LOOPSTART=");
    ASSERT_NE(std::string::npos, at) << err_;
    *start = std::atoll(err_.c_str() + at + 10);
    *length = std::atoll(err_.c_str() + err_.find("LOOPLENGTH=") + 11);
  }

  ScratchDir dir_;
  std::string err_;
};

// Where the wave leaves silence: a sample that is not 0 after 16 that are.
std::vector<int64_t> Onsets(const std::vector<int16_t>& x, int64_t from, int64_t to) {
  std::vector<int64_t> out;
  int64_t zeros = 16;
  for (int64_t n = from; n < to; ++n) {
    if (x[static_cast<size_t>(n)] == 0) {
      ++zeros;
      continue;
    }
    if (zeros >= 16) out.push_back(n - from);
    zeros = 0;
  }
  return out;
}

int Crossings(const std::vector<int16_t>& x, int64_t from, int64_t to) {
  int c = 0;
  for (int64_t n = from + 1; n < to; ++n) {
    if ((x[static_cast<size_t>(n - 1)] < 0) != (x[static_cast<size_t>(n)] < 0)) ++c;
  }
  return c;
}

TEST_F(LoopRenderTest, TheSpliceIsThePlayersWaveAndThreePassesAreTheStraightRender) {
  // An intro, then a loop of notes, a legato run and a pause; REPEAT and a
  // register inside it.
  ScratchDir::Put("loop.mus",
                  "SPEED FAST\r\n4C 3\r\n3G 1\r\n:TOP\r\nMOV X1 2\r\n:A\r\n4E 1\r\n5G+ 1\r\n"
                  "DEC X1\r\nJNZ X1 :A\r\nREPEAT 1\r\n2A 2\r\nENDREP\r\n6H 1\r\nP 2\r\n"
                  "1C 1\r\nJMP :TOP\r\n");
  for (int rate : {48000, 8000, 44100}) {
    ASSERT_EQ(0, Render("loop.mus", "loop.wav", rate, 60, true)) << err_;
    int64_t start = 0, length = 0;
    SaidLoop(&start, &length);
    const std::vector<int16_t> file = Samples("loop.wav");
    ASSERT_EQ(static_cast<size_t>(start + length), file.size()) << rate;
    ASSERT_EQ(0, Render("loop.mus", "straight.wav", rate, 60, false)) << err_;
    const std::vector<int16_t> straight = Samples("straight.wav");
    ASSERT_GT(straight.size(), static_cast<size_t>(start + 4 * length));

    // The file is the straight render up to the loop's end.
    EXPECT_TRUE(std::equal(file.begin(), file.end(), straight.begin())) << rate;
    // The loop's start follows a silent tick, and the wave after its last
    // sample is, sample for sample, the one it starts with, up to the next
    // tick: there the ticks' samples may round apart by one.
    const int64_t intro_ticks = [&] {
      int64_t k = 0;
      while (TickSample(k, rate) < start) ++k;
      return k;
    }();
    ASSERT_EQ(start, TickSample(intro_ticks, rate)) << "the loop starts on a tick";
    EXPECT_EQ(0, file[static_cast<size_t>(start - 1)]) << "silence before the splice";
    EXPECT_EQ(0, file.back()) << "silence at the loop's end";
    const int64_t first_tick = TickSample(intro_ticks + 1, rate) - start - 1;
    for (int64_t k = 0; k < first_tick; ++k) {
      ASSERT_EQ(straight[static_cast<size_t>(start + length + k)],
                file[static_cast<size_t>(start + k)])
          << rate << ": sample " << k << " after the splice";
    }

    // Intro + three passes against the straight render: each pass begins
    // on its own tick's sample within one sample of the loop's length, and
    // holds the same onsets (to one sample) and the same tones.
    const std::vector<int64_t> loop_onsets = Onsets(file, start, start + length);
    const int loop_crossings = Crossings(file, start, start + length);
    ASSERT_FALSE(loop_onsets.empty());
    const int64_t loop_ticks = [&] {
      int64_t k = intro_ticks;
      while (TickSample(k, rate) < start + length) ++k;
      return k - intro_ticks;
    }();
    for (int pass = 1; pass <= 3; ++pass) {
      const int64_t at = TickSample(intro_ticks + pass * loop_ticks, rate);
      EXPECT_LE(std::llabs(at - (start + pass * length)), pass) << rate << ": pass " << pass;
      const std::vector<int64_t> onsets = Onsets(straight, at, at + length);
      ASSERT_EQ(loop_onsets.size(), onsets.size()) << rate << ": pass " << pass;
      for (size_t i = 0; i < onsets.size(); ++i) {
        EXPECT_LE(std::llabs(onsets[i] - loop_onsets[i]), 1) << rate << ": pass " << pass;
      }
      EXPECT_NEAR(loop_crossings, Crossings(straight, at, at + length), 4) << rate;
    }
  }
}

TEST_F(LoopRenderTest, ATuneThatEndsOrALoopTooLong) {
  ScratchDir::Put("ends.mus", "4C 2\r\nENDPLW\r\n");
  ASSERT_EQ(0, Render("ends.mus", "ends.flac", 48000, 60, true));
  EXPECT_NE(std::string::npos, err_.find("dezazur: warning: --loop found no loop: the tune ends"));
  const std::vector<int16_t> looped = Samples("ends.flac");
  ASSERT_EQ(0, Render("ends.mus", "plain.flac", 48000, 60, false));
  EXPECT_EQ(Samples("plain.flac"), looped);

  // A loop of 10 s after an intro: refused in 5 s, nothing written.
  ScratchDir::Put("long.mus", "4C 1\r\n:A\r\n4D 60\r\nP 1\r\nJMP :A\r\n");
  EXPECT_EQ(1, Render("long.mus", "long.ogg", 48000, 5, true));
  EXPECT_NE(std::string::npos, err_.find("cannot write long.ogg: the intro and the loop take "))
      << err_;
  EXPECT_NE(std::string::npos, err_.find("(a loop of 183 ticks after ")) << err_;
  EXPECT_FALSE(std::filesystem::exists("long.ogg"));
  // With space for it (the splice after the pause: an intro of 184 ticks),
  // the loop and no warning.
  EXPECT_EQ(0, Render("long.mus", "long.ogg", 48000, 25, true));
  EXPECT_EQ(std::string::npos, err_.find("warning")) << err_;
  EXPECT_NE(std::string::npos, err_.find("(183 ticks after an intro of 184)")) << err_;
}

}  // namespace
