#include "writers/text_formats.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "writers/beep_writer.h"
#include "writers/grub_writer.h"
#include "writers/play_writer.h"
#include "writers/rtttl_writer.h"

namespace {

// A performance of (hz, ticks) back to back from tick 0.
Performance Tones(std::string name, const std::vector<std::pair<uint16_t, int64_t>>& tones) {
  Performance p{std::move(name), {}};
  int64_t at = 0;
  for (const auto& [hz, ticks] : tones) {
    p.tones.push_back({at, ticks, hz});
    at += ticks;
  }
  return p;
}

TEST(PerformanceRecorder, MakesTonesAndRestsBackToBack) {
  PerformanceRecorder r;
  r.Change(2, 2285);  // 522 Hz from tick 2
  r.Change(5, 0);
  r.Change(5, 2285);  // the same note again, without a rest
  r.Change(6, 0);
  r.Change(9, 303);  // a divisor of no note of the table: 3938 Hz
  const Performance p = r.Finish("T", 10);
  const std::vector<std::tuple<int64_t, int64_t, uint16_t>> want = {
      {0, 2, 0}, {2, 3, 522}, {5, 1, 522}, {6, 3, 0}, {9, 1, 3938}};
  ASSERT_EQ(want.size(), p.tones.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(want[i], std::make_tuple(p.tones[i].start, p.tones[i].ticks, p.tones[i].hz)) << i;
  }
}

// The lowest and the highest note of the player, a rest, a long and a
// one-tick note, in each format.
TEST(TextFormats, WriteEveryOctaveRestsAndLengths) {
  const Performance p = Tones("a:b,\"c\"\n", {{65, 3}, {0, 2}, {3942, 1}, {439, 2000}});
  const struct {
    TextFormat format;
    std::vector<std::string> holds;
    double most_error_ms;
  } cases[] = {
      {TextFormat::kRtttl, {"a_b_\"c\"_:d=", ",o=4,", "c2", "b7", ",a."}, 2.5},
      {TextFormat::kBas, {"REM a:b,_c__, from DEZAZUR", "O1C", "O6B", "O3A"}, 2.5},
      {TextFormat::kBeep,
       {"#!/bin/sh\n# a:b,\"c\"_,", "-f 65 -l 165 -D 110", "-f 3942 -l 55", "-f 439 -l 109850\n"},
       0.5},
      {TextFormat::kGrub,
       {"GRUB_INIT_TUNE=\"60000 65 165 0 110 3942 55 439 65535 439 44315\""},
       0.5},
  };
  for (const auto& c : cases) {
    const WrittenTune t = WriteTextFormat(c.format, p);
    for (const std::string& h : c.holds) {
      EXPECT_NE(std::string::npos, t.text.find(h)) << h << " in\n" << t.text;
    }
    EXPECT_LE(t.max_error_ms, c.most_error_ms) << t.text;
  }
  // The last tone lasts 109850 ms: GRUB's durations are 16 bits, so there
  // it is split in two.
}

// Rounding carried from note to note: a tick is 54.925 ms, so whole
// milliseconds drift by 0.075 ms a tick unless the ends are rounded from
// where the tune stands.
TEST(TextFormats, CarryTheRoundingSoTheErrorNeverGrows) {
  std::vector<std::pair<uint16_t, int64_t>> many;
  for (int i = 0; i < 3000; ++i) many.push_back({i % 2 ? 522 : 586, 1 + i % 3});
  const Performance p = Tones("LONG", many);
  EXPECT_LE(BeepScriptText(p).max_error_ms, 0.5);
  EXPECT_LE(GrubTuneText(p).max_error_ms, 0.5);
  // RTTTL's grid is a 64th note, PLAY's its shortest length at the tempo.
  const WrittenTune r = RtttlText(p);
  EXPECT_LE(r.max_error_ms, 60000.0 / 900 / 16 / 2 + 1e-9) << r.timing;
  EXPECT_LE(PlayProgramText(p).max_error_ms, 240000.0 / (64 * 255) / 2 + 1e-9);
}

TEST(TextFormats, WriteAnEmptyPerformance) {
  const Performance p = Tones("E", {});
  EXPECT_EQ("E:d=4,o=5,b=25:\n", RtttlText(p).text);
  EXPECT_EQ("# E, from DEZAZUR\nGRUB_INIT_TUNE=\"60000\"\n", GrubTuneText(p).text);
  EXPECT_NE(std::string::npos, BeepScriptText(p).text.find("exec beep -l 0\n"));
  EXPECT_EQ("10 REM E, from DEZAZUR\r\n20 PLAY \"T32 ML L4\"\r\n", PlayProgramText(p).text);
}

}  // namespace
