#include "machine/tune_load.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "compiler/compile.h"
#include "compiler/music_file.h"
#include "platform/files/files_seams.h"
#include "platform/files/standard_input.h"
#include "platform/pc/text_console.h"
#include "player/phase_table.h"
#include "testing/console_log.h"
#include "testing/scratch_dir.h"
#include "tune/phase.h"
#include "tune/phase_file.h"

namespace {

namespace fs = std::filesystem;

const fs::path kDemoPlw = fs::path(DEZAZUR_SOURCE_DIR) / "src/compiler/testdata/demo.plw";
const fs::path kDemoMus = fs::path(DEZAZUR_SOURCE_DIR) / "src/compiler/testdata/demo.mus";

const std::string kHeader(
    "\x09PLIMAFILE\x04"
    "1.10",
    15);

std::string Entries(int count) {
  std::string s(4, '\0');  // entry 0
  for (int i = 1; i <= count; ++i) s += std::string("\x04\x01\x01\x00", 4);
  return s;
}

class TuneSourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::ResetTextConsole();
    AllocatePhaseTable();
    ConsoleLog::Start();
  }
  void TearDown() override {
    ConsoleLog::Stop();
    platform::SetStandardInputForTest("");
  }
  static std::vector<std::string> LogLines() { return ConsoleLog::Lines(); }
  ScratchDir dir_;
};

TEST_F(TuneSourceTest, APlwFileLoadsAsSavedWithTheLogOfALoad) {
  ScratchDir::Put("DEMO.PLW", ScratchDir::Get(kDemoPlw));
  ASSERT_TRUE(LoadTune("DEMO.PLW"));
  EXPECT_EQ(LogLines(),
            (std::vector<std::string>{"- Opening DEMO.PLW", "- Loading Phase Table.", "- Ready."}));
  EXPECT_EQ(PhaseCount, 14);
  EXPECT_EQ(EncodeMusicFile(PhaseTable, PhaseCount), ScratchDir::Get(kDemoPlw));
  // Found as a DOS name is found: any case.
  fs::rename("DEMO.PLW", "demo.plw");
  PhaseCount = 0;
  EXPECT_TRUE(LoadTune("DEMO.PLW"));
  EXPECT_EQ(PhaseCount, 14);
}

// A .PLW file under any other name is known by its header and loaded, as on
// standard input; a text of any name still compiles.
TEST_F(TuneSourceTest, APlwFileUnderAnotherNameLoadsByItsHeader) {
  struct Case {
    const char* name;
    bool plw;
    int phases;
  } cases[] = {
      {"DEMO.BAK", true, 14},
      {"DEMO.MUS", true, 14},
      {"DEMO", true, 14},
      {"TEXT.BAK", false, 1},
  };
  ScratchDir::Put("TEXT.BAK", "4C 1\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.plw) ScratchDir::Put(c.name, ScratchDir::Get(kDemoPlw));
    ConsoleLog::Clear();
    PhaseCount = 0;
    EXPECT_EQ(IsMusicFileSource(c.name), c.plw);
    ASSERT_TRUE(LoadTune(c.name));
    EXPECT_EQ(PhaseCount, c.phases);
    if (c.plw) {
      EXPECT_EQ(LogLines().at(1), "- Loading Phase Table.");
      fs::remove(c.name);
    }
  }
}

// Every bad file is refused with its one error line, and the table is left
// as it was.
TEST_F(TuneSourceTest, BadFilesAreRefusedWithOneLine) {
  struct Case {
    const char* what;
    std::string bytes;
    const char* error;
  } cases[] = {
      {"empty", "", "! ERROR: File T.PLW is no PLIMAFILE 1.10 file"},
      {"the header alone", kHeader, "! ERROR: File T.PLW has a broken length of 15 bytes"},
      {"cut inside the header", kHeader.substr(0, 9),
       "! ERROR: File T.PLW is no PLIMAFILE 1.10 file"},
      {"wrong magic",
       "\x09PLIMAFILA\x04"
       "1.10" +
           Entries(1),
       "! ERROR: File T.PLW is no PLIMAFILE 1.10 file"},
      {"wrong magic length",
       "\x08PLIMAFILE\x04"
       "1.10" +
           Entries(1),
       "! ERROR: File T.PLW is no PLIMAFILE 1.10 file"},
      {"wrong version",
       "\x09PLIMAFILE\x04"
       "1.00" +
           Entries(1),
       "! ERROR: File T.PLW is no PLIMAFILE 1.10 file"},
      {"size not a multiple of 4", kHeader + Entries(2) + "\x01",
       "! ERROR: File T.PLW has a broken length of 28 bytes"},
      {"2001 phases", kHeader + Entries(2001), "! ERROR: File T.PLW holds more than 2000 phases"},
      {"2001 phases and a byte", kHeader + Entries(2001) + "x",
       "! ERROR: File T.PLW has a broken length of 8024 bytes"},
      {"a source, not a .PLW", "4C 4\r\nENDPLW\r\n",
       "! ERROR: File T.PLW is no PLIMAFILE 1.10 file"},
  };
  for (const Case& c : cases) {
    AllocatePhaseTable();
    PhaseTable[1] = PlimaPhase{3, 3, 3};
    PhaseCount = 1;
    ConsoleLog::Clear();
    ScratchDir::Put("T.PLW", c.bytes);
    EXPECT_FALSE(LoadTune("T.PLW")) << c.what;
    const std::vector<std::string> lines = LogLines();
    ASSERT_FALSE(lines.empty()) << c.what;
    EXPECT_EQ(lines.back(), c.error) << c.what;
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.starts_with("! "); }),
              1)
        << c.what;
    EXPECT_EQ(PhaseCount, 1) << c.what;
    EXPECT_EQ(PhaseTable[1].Octave, 3) << c.what;
  }
  ConsoleLog::Clear();
  EXPECT_FALSE(LoadTune("NONE.PLW"));
  EXPECT_EQ(LogLines().back(), "! ERROR: File NONE.PLW not found.");
}

// Foreign bytes that the compiler never writes load as they are: the
// player plays them as it plays every phase.
TEST_F(TuneSourceTest, ForeignPhasesLoadAsTheyAre) {
  const std::string body = std::string("\x01\x02\x03\x04", 4)     // entry 0 not zero
                           + std::string("\x07\x01\x04\x00", 4)   // octave 7
                           + std::string("\x04\x00\x04\x00", 4)   // note 0
                           + std::string("\x04\x0D\x04\x00", 4)   // note 13
                           + std::string("\x00\x0F\xFF\xFF", 4)   // code 15
                           + std::string("\x00\x04\xD0\x07", 4);  // JMP 2000
  ScratchDir::Put("F.PLW", kHeader + body);
  ASSERT_TRUE(LoadTune("F.PLW"));
  EXPECT_EQ(PhaseCount, 5);
  EXPECT_EQ(EncodeMusicFile(PhaseTable, PhaseCount), kHeader + body);
  // Above the count nothing is left of an earlier, longer tune.
  EXPECT_EQ(PhaseTable[6].Octave | PhaseTable[6].Note | PhaseTable[6].Duration, 0);
}

TEST_F(TuneSourceTest, StandardInputCompilesFromMemoryNamedStdin) {
  platform::SetStandardInputForTest(ScratchDir::Get(kDemoMus));
  ASSERT_TRUE(LoadTune("-"));
  EXPECT_EQ(LogLines(),
            (std::vector<std::string>{"- Opening STDIN", "- Pass 1: Building Label Table.",
                                      "- Pass 2: Building Code.", "- Ready."}));
  EXPECT_EQ(EncodeMusicFile(PhaseTable, PhaseCount), ScratchDir::Get(kDemoPlw));
  EXPECT_TRUE(fs::is_empty(fs::current_path())) << "a tune piped in has no folder to save in";
}

TEST_F(TuneSourceTest, StandardInputHoldingAPlwLoadsIt) {
  platform::SetStandardInputForTest(ScratchDir::Get(kDemoPlw));
  ASSERT_TRUE(LoadTune("-"));
  EXPECT_EQ(LogLines(),
            (std::vector<std::string>{"- Opening STDIN", "- Loading Phase Table.", "- Ready."}));
  EXPECT_EQ(EncodeMusicFile(PhaseTable, PhaseCount), ScratchDir::Get(kDemoPlw));
}

// A .PLW on standard input whose header is broken is said to be one, not
// compiled as text; a text that merely begins like one is a source.
TEST_F(TuneSourceTest, StandardInputThatLooksLikeABrokenPlwIsRefused) {
  const std::string demo = ScratchDir::Get(kDemoPlw);
  auto with = [&](size_t at, char byte) {
    std::string s = demo;
    s[at] = byte;
    return s;
  };
  struct Case {
    const char* name;
    std::string input;
    bool refused;
  } cases[] = {
      {"the magic's length byte", with(0, '\x0A'), true},
      {"a letter of the magic", with(3, 'l'), true},
      {"two bytes of the magic", with(1, 'Q').replace(9, 1, "X"), true},
      {"the magic's last letter", with(9, 'e'), true},
      {"a text that begins like the magic", " PLIMAFILE 1\n4C 1\n", false},
      {"a plain source", "4C 1\nENDPLW\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AllocatePhaseTable();
    ConsoleLog::Clear();
    platform::SetStandardInputForTest(c.input);
    EXPECT_EQ(LoadTune("-"), !c.refused);
    if (c.refused) {
      EXPECT_EQ(LogLines(),
                (std::vector<std::string>{
                    "- Opening STDIN",
                    "! ERROR: File STDIN looks like a .PLW file with a broken header"}));
      EXPECT_EQ(PhaseCount, 0);
    } else {
      EXPECT_EQ(LogLines().back(), "- Ready.");
    }
    platform::GotoXY(80, 25);  // the window is the whole screen again
    EXPECT_EQ(platform::WhereX(), 80);
    EXPECT_EQ(platform::WhereY(), 25);
  }
}

// A source longer than one read buffer, with a line across the boundary,
// compiles from memory as it does from a file.
TEST_F(TuneSourceTest, StandardInputReadsLikeAFileAcrossBufferLoads) {
  std::string source;
  const std::string filler = "; " + std::string(120, 'x') + "\r\n";
  while (source.size() < 200000) source += filler + "4C+ 3\n";
  source += "ENDPLW";
  ScratchDir::Put("BIG.MUS", source);
  ASSERT_TRUE(CompileSource("BIG.MUS"));
  const std::string from_file = EncodeMusicFile(PhaseTable, PhaseCount);
  AllocatePhaseTable();
  platform::SetStandardInputForTest(source);
  ASSERT_TRUE(CompileSource("-"));
  EXPECT_EQ(EncodeMusicFile(PhaseTable, PhaseCount), from_file);
}

TEST(MusicFileNameRuleTest, PlwByExtension) {
  EXPECT_TRUE(IsMusicFileName("TUNE.PLW"));
  EXPECT_TRUE(IsMusicFileName("tune.plw"));
  EXPECT_FALSE(IsMusicFileName("TUNE.MUS"));
  EXPECT_FALSE(IsMusicFileName("PLW"));
}

}  // namespace
