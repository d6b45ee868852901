#include "compiler/music_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "testing/scratch_dir.h"
#include "tune/phase.h"
#include "tune/phase_file.h"

namespace {

TEST(MusicFileNameTest, DirectoryAndBaseNameWithPlw) {
  struct Case {
    std::string source;
    std::string output;
  } cases[] = {
      {"SONG.MUS", "SONG.PLW"},
      {"SONG.TXT", "SONG.PLW"},
      {"C:\\TUNES\\SONG.MUS", "C:\\TUNES\\SONG.PLW"},
      {"A:SONG.MUS", "A:SONG.PLW"},
      {"..\\SONG", "..\\SONG.PLW"},
      {"TUNES.OLD/SONG", "TUNES.OLD/SONG.PLW"},  // a dot in the folder counts not
      {"A.B.C", "A.B.PLW"},                      // the name ends at the last dot
      {"song.v2.mus", "song.v2.PLW"},            // never song.PLW, another tune's
      // Never cut: a cut name would be another file's.
      {std::string(250, 'x') + ".M", std::string(250, 'x') + ".PLW"},
      {"SONG.PLW", "SONG.PLW"},
      // No 8-character cap: two long names keep two outputs.
      {"LONGSONGNAME1.MUS", "LONGSONGNAME1.PLW"},
  };
  for (const auto& c : cases) EXPECT_EQ(MusicFileName(c.source), c.output) << c.source;
}

class SaveMusicFileTest : public ::testing::Test {
 protected:
  ScratchDir dir_;
  PlimaPhase table_[kPhaseTableSize] = {};
  uint16_t count_ = 0;
  bool Save(std::string_view name, std::string_view like) {
    return SaveMusicFile(name, like, table_, count_);
  }
};

TEST_F(SaveMusicFileTest, HeaderEntryZeroAndPhasesLowByteFirst) {
  table_[1] = PlimaPhase{4, 10, 0x1234};
  table_[2] = PlimaPhase{0, 0xF6, 0xFFFF};  // MOV X15 65535
  table_[3] = PlimaPhase{9, 9, 9};          // above count_: not saved
  count_ = 2;
  ASSERT_TRUE(Save("OUT.PLW", "tune.mus"));
  const std::string expected = std::string(
                                   "\x09PLIMAFILE\x04"
                                   "1.10",
                                   15) +
                               std::string(4, '\0') + std::string("\x04\x0A\x34\x12", 4) +
                               std::string("\x00\xF6\xFF\xFF", 4);
  // A lower-case source gives a lower-case output.
  EXPECT_EQ(ScratchDir::Get("out.plw"), expected);
  EXPECT_EQ(std::string(MusicFileHeader.Magic, 9), "PLIMAFILE");
  EXPECT_EQ(std::string(MusicFileHeader.Version, 4), "1.10");
}

TEST_F(SaveMusicFileTest, FullTableIs8019Bytes) {
  for (int i = 1; i <= kMaxPhases; ++i) table_[i] = PlimaPhase{0, 0, static_cast<uint16_t>(i)};
  count_ = kMaxPhases;
  ASSERT_TRUE(Save("FULL.PLW", "FULL.MUS"));
  const std::string bytes = ScratchDir::Get("FULL.PLW");
  ASSERT_EQ(bytes.size(), 19u + 4u * 2000u);
  EXPECT_EQ(bytes.substr(bytes.size() - 4), std::string("\x00\x00\xD0\x07", 4));  // 2000
}

TEST_F(SaveMusicFileTest, ReplacesAnOldFileAndFailsWithoutLeavingOne) {
  ScratchDir::Put("OLD.PLW", "old bytes that are longer than nineteen");
  ASSERT_TRUE(Save("OLD.PLW", "OLD.MUS"));
  EXPECT_EQ(ScratchDir::Get("OLD.PLW").size(), 19u);

  EXPECT_FALSE(Save("MISSING\\OUT.PLW", "OUT.MUS"));  // no such folder
  std::filesystem::create_directory("TAKEN.PLW");     // a folder holds the name
  EXPECT_FALSE(Save("TAKEN.PLW", "TAKEN.MUS"));
  EXPECT_TRUE(std::filesystem::is_empty("TAKEN.PLW"));
  int entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir_.path())) {
    ++entries;
    EXPECT_TRUE(e.path().filename() == "OLD.PLW" || e.path().filename() == "TAKEN.PLW") << e.path();
  }
  EXPECT_EQ(entries, 2);
}

}  // namespace
