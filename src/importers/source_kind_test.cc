#include "importers/source_kind.h"

#include <gtest/gtest.h>

#include <string>

#include "importers/source_import.h"

namespace {

TEST(SourceKindTest, ByName) {
  struct Case {
    const char* name;
    SourceKind kind;
  } cases[] = {
      {"TUNE.MUS", SourceKind::kMus},     {"a/song.Mid", SourceKind::kMidi},
      {"x.midi", SourceKind::kMidi},      {"ring.rtttl", SourceKind::kRtttl},
      {"old.BAS", SourceKind::kBasic},    {"s.play", SourceKind::kPlay},
      {"folk.abc", SourceKind::kAbc},     {"out.beep", SourceKind::kNoTune},
      {"out.grub", SourceKind::kNoTune},  {"song", SourceKind::kUnknown},
      {"song.wav", SourceKind::kUnknown}, {"dir.abc/song", SourceKind::kUnknown},
  };
  for (const Case& c : cases) EXPECT_EQ(SourceKindOfName(c.name), c.kind) << c.name;
}

// A text on standard input or under no known extension: what only a .MUS
// source says wins over a PLAY named in a comment or a "key: value" in one;
// a ringtone's defaults stand on its first line.
TEST(SourceKindTest, ByBytes) {
  struct Case {
    std::string bytes;
    SourceKind kind;
  } cases[] = {
      {"MThd\0\0\0\6", SourceKind::kMidi},
      {std::string("\x1F\x8B\x08\0\0\0\0\0", 8), SourceKind::kNoTune},  // gzip
      {std::string("PK\x03\x04rest", 8), SourceKind::kNoTune},
      {std::string("4C 1\n\0\0", 7), SourceKind::kNoTune},
      {"; see PLAY \"C\"\nSPEED FAST\n4C 2\nENDPLW\n", SourceKind::kMus},
      {"; by: Bob\nSPEED FAST\n4C 2\n", SourceKind::kMus},
      {"; tune: d=4,o=5,b=100:c\n4C 2\n", SourceKind::kMus},
      {":TOP\n  3C+ 4 ; by: me\n  JMP :TOP\n", SourceKind::kMus},
      {"10 PLAY \"CDE\"\n", SourceKind::kBasic},
      {"PLAY \"CDE\"\nPLAY \"FGA\"\n", SourceKind::kBasic},
      {"; a ringtone\nMario:d=4,o=5,b=100:16e6,16e6,32p,8e6\n", SourceKind::kRtttl},
      {"Mario:d=4,o=5,\nb=100:16e6\n", SourceKind::kMus},
      {"X:1\nT:Reel\nK:D\nABcd|\n", SourceKind::kAbc},
      {"anything else\n", SourceKind::kMus},
  };
  for (const Case& c : cases) EXPECT_EQ(SourceKindOfBytes(c.bytes), c.kind) << c.bytes;
}

// A file that is no tune is refused with one clear error, never a tune of
// no notes.
TEST(SourceKindTest, NoTuneIsRefused) {
  const ImportedTune t =
      ImportTune("#!/bin/sh\nexec beep -f 440\n", SourceKind::kNoTune, "x.beep", {});
  EXPECT_FALSE(t.ok);
  ASSERT_EQ(t.log.size(), 1u);
  EXPECT_TRUE(t.log[0].starts_with("! ERROR: this is no tune: not a .MUS source")) << t.log[0];
  const ImportedTune gz =
      ImportTune(std::string("\x1F\x8B\x08\0", 4), SourceKind::kUnknown, "-", {});
  EXPECT_FALSE(gz.ok);
}

// An import is cut at the render's limit; the source says so only where it
// cuts.
TEST(SourceKindTest, TheDefaultLimitCutsAnImport) {
  ImportSettings s;
  s.seconds = 0.5;  // as --seconds 0.5 would: ticks 0..9
  const ImportedTune t = ImportTune("x:d=4,o=5,b=60:c,d,e,f", SourceKind::kRtttl, "x.rtttl", s);
  ASSERT_TRUE(t.ok);
  EXPECT_NE(t.text.find("; cut at 0.5 s (--seconds)"), std::string::npos) << t.text;
  // Ten ticks of C (two units of SLOWEST's five), nothing after.
  EXPECT_NE(t.text.find("SPEED SLOWEST\n4C 2\nENDPLW\n"), std::string::npos) << t.text;
  s.seconds = 600;
  const ImportedTune whole = ImportTune("x:d=4,o=5,b=60:c,d", SourceKind::kRtttl, "x.rtttl", s);
  EXPECT_EQ(whole.text.find("cut at"), std::string::npos) << whole.text;
}

}  // namespace
