#include "writers/music_lister.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "compiler/compile.h"
#include "compiler/music_file.h"
#include "platform/pc/text_console.h"
#include "player/phase_table.h"
#include "testing/scratch_dir.h"
#include "tune/phase.h"
#include "tune/phase_file.h"

namespace {

namespace fs = std::filesystem;

class MusicListerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::ResetTextConsole();
    platform::SetOutputTap([](std::string_view) {});  // the compile log is not looked at
    AllocatePhaseTable();
  }
  void TearDown() override { platform::SetOutputTap(nullptr); }

  // The .PLW bytes of a source, "" when it does not compile.
  static std::string Compiled(const std::string& source) {
    ScratchDir::Put("T.MUS", source);
    AllocatePhaseTable();
    const bool compiled = CompileMusic("T.MUS", {.table = PhaseTable, .count = &PhaseCount}, {});
    return compiled ? EncodeMusicFile(PhaseTable, PhaseCount) : std::string();
  }

  // compile(list(compile(x))) must be compile(x), byte for byte.
  static void ExpectRoundTrip(const std::string& source, const std::string& what) {
    const std::string first = Compiled(source);
    ASSERT_FALSE(first.empty()) << what << ": does not compile";
    const MusicListing listing = ListMusic("T.MUS");
    EXPECT_TRUE(listing.warnings.empty()) << what;
    const std::string second = Compiled(listing.text);
    EXPECT_EQ(second, first) << what << ", listed as:\n" << listing.text;
  }

  ScratchDir dir_;
};

TEST_F(MusicListerTest, TheDemoListsAsTheLanguageWritesIt) {
  ASSERT_FALSE(
      Compiled(ScratchDir::Get(fs::path(DEZAZUR_SOURCE_DIR) / "src/compiler/testdata/demo.mus"))
          .empty());
  EXPECT_EQ(ListMusic("DEMO.MUS").text,
            "; DEMO.MUS: 14 phases, listed by DEZAZUR\n"
            "SPEED FAST\n"
            "MOV X1 2\n"
            ":P3\n"
            "4C 4\n"
            "4E 4\n"
            "4G+ 8\n"
            "P 2\n"
            "DEC X1\n"
            "JNZ X1 :P3\n"
            "JMP :P11\n"
            "5C 16\n"
            ":P11\n"
            "REPEAT 1\n"
            "  3A 1\n"
            "ENDREP\n"
            "ENDPLW\n");
}

TEST_F(MusicListerTest, EveryExampleRoundTrips) {
  int examples = 0;
  for (const auto& entry : fs::directory_iterator(fs::path(DEZAZUR_SOURCE_DIR) / "examples")) {
    if (entry.path().extension() != ".mus") continue;
    ++examples;
    ExpectRoundTrip(ScratchDir::Get(entry.path()), entry.path().filename().string());
  }
  EXPECT_GT(examples, 0);
}

// Every note name, every speed, the register operations with their edges,
// the jumps to the first phase and past the last, nested blocks.
TEST_F(MusicListerTest, EveryStatementRoundTrips) {
  std::string source = ":FIRST\n";
  for (int octave = 1; octave <= 6; ++octave) {
    for (const char* n : {"C", "C+", "D", "D+", "E", "F", "F+", "G", "G+", "A", "B", "H"}) {
      source += std::to_string(octave) + n + " 1\n";
    }
  }
  source += "4E+ 2\n4B+ 3\n4H+ 4\n4C 65535\n4C 0\nP 0\nP 65535\nREPEAT 0\nREPEAT 9\n";
  for (const char* s : {"HYPERFAST", "FAST", "NORMAL", "SLOW", "SLOWEST", "HYPERSLOW", "BOGUS"}) {
    source += std::string("SPEED ") + s + "\n";
  }
  source += "MOV X1 0\nMOV X15 65535\nMOV X7 300\nINC X2\nDEC X15\nENDREP\nENDREP\n";
  source += "JZ X3 :FIRST\nJNZ X4 :LAST\nJMP :FIRST\nJMP :LAST\nENDPLW\n:LAST\n";
  ExpectRoundTrip(source, "every statement");
}

// Generated tunes: random statements, labels anywhere, jumps to any of them.
TEST_F(MusicListerTest, GeneratedTunesRoundTrip) {
  std::mt19937 rng(15);
  auto pick = [&rng](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  for (int tune = 0; tune < 60; ++tune) {
    const int labels = 1 + pick(12);
    std::string source;
    int defined = 0;
    const int lines = 1 + pick(300);
    for (int line = 0; line < lines; ++line) {
      if (defined < labels && pick(8) == 0) source += ":L" + std::to_string(defined++) + "\n";
      const std::string label = ":L" + std::to_string(pick(labels));
      const std::string reg = "X" + std::to_string(1 + pick(15));
      switch (pick(12)) {
        case 0:
          source += "P " + std::to_string(pick(70000) % 65536) + "\n";
          break;
        case 1:
          source += "REPEAT " + std::to_string(pick(5)) + "\n";
          break;
        case 2:
          source += "ENDREP\n";
          break;
        case 3:
          source += "JMP " + label + "\n";
          break;
        case 4:
          source += "SPEED " + std::string(kSpeedNames[pick(6)]) + "\n";
          break;
        case 5:
          source += "MOV " + reg + " " + std::to_string(pick(65536)) + "\n";
          break;
        case 6:
          source += (pick(2) ? "INC " : "DEC ") + reg + "\n";
          break;
        case 7:
          source += (pick(2) ? "JZ " : "JNZ ") + reg + " " + label + "\n";
          break;
        case 8:
          source += "ENDPLW\n";
          break;
        case 9:
          source += "; a comment\n";
          break;
        default:
          source += std::to_string(1 + pick(6)) + "CDEFGABH"[pick(8)] + (pick(3) ? "" : "+") + " " +
                    std::to_string(pick(100)) + "\n";
      }
    }
    while (defined < labels) source += ":L" + std::to_string(defined++) + "\n";
    ExpectRoundTrip(source, "tune " + std::to_string(tune));
  }
}

// What no statement compiles to is a comment, with one warning each.
TEST_F(MusicListerTest, PhasesWithoutAStatementAreCommentsWithWarnings) {
  struct Case {
    PlimaPhase phase;
    const char* line;
  } cases[] = {
      {{7, 1, 4}, "; phase 2 (octave 7, note 1, duration 4): no statement compiles to it"},
      {{4, 0, 4}, "; phase 2 (octave 4, note 0, duration 4): no statement compiles to it"},
      {{4, 13, 4}, "; phase 2 (octave 4, note 13, duration 4): no statement compiles to it"},
      {{4, 1, 0}, "; phase 2 (octave 4, note 1, duration 0): no statement compiles to it"},
      {{0, 15, 9}, "; phase 2 (octave 0, note 15, duration 9): no statement compiles to it"},
      {{0, 0x1B, 9}, "; phase 2 (octave 0, note 27, duration 9): no statement compiles to it"},
      {{0, 6, 9}, "; phase 2 (octave 0, note 6, duration 9): no statement compiles to it"},
      {{0, 4, 0}, "; phase 2 (octave 0, note 4, duration 0): no statement compiles to it"},
      {{0, 4, 4}, "; phase 2 (octave 0, note 4, duration 4): no statement compiles to it"},
      {{0, 5, 7}, "; phase 2 (octave 0, note 5, duration 7): no statement compiles to it"},
      {{0, 1, 1}, "; phase 2 (octave 0, note 1, duration 1): no statement compiles to it"},
      {{0, 0x17, 1}, "; phase 2 (octave 0, note 23, duration 1): no statement compiles to it"},
  };
  for (const Case& c : cases) {
    AllocatePhaseTable();
    PhaseTable[1] = PlimaPhase{4, 1, 1};
    PhaseTable[2] = c.phase;
    PhaseCount = 2;
    const MusicListing listing = ListMusic("F.PLW");
    EXPECT_NE(listing.text.find(std::string("\n4C 1\n") + c.line + "\n"), std::string::npos)
        << c.line << " in\n"
        << listing.text;
    EXPECT_EQ(listing.warnings.size(), 1u) << c.line;
  }
  // A jump to phase PhaseCount + 1 is a label after the last phase.
  AllocatePhaseTable();
  PhaseTable[1] = PlimaPhase{0, 4, 2};
  PhaseCount = 1;
  EXPECT_EQ(ListMusic("J").text, "; J: 1 phases, listed by DEZAZUR\nJMP :P2\n:P2\n");
  // Entry 0 that is not zero.
  PhaseTable[0] = PlimaPhase{1, 2, 3};
  EXPECT_EQ(ListMusic("J").warnings.size(), 1u);
}

// A file's name is any bytes: in the header comment none of them may end the
// comment or the source, so the listing still compiles back to its table.
TEST_F(MusicListerTest, ANameWithControlCharactersStaysInItsComment) {
  const std::string first = Compiled("4C 4\n4E 2\n");
  for (const std::string& name :
       std::vector<std::string>{"a\nENDPLW\n4C 4\n.PLW", "a\rSPEED fast.PLW", "a\x1a.PLW",
                                std::string("a\0b\x7f.PLW", 7)}) {
    const MusicListing listing = ListMusic(name);
    EXPECT_EQ(listing.text.find('\n'), listing.text.find(" phases, listed by DEZAZUR\n") +
                                           std::string(" phases, listed by DEZAZUR").size())
        << listing.text;
    EXPECT_EQ(Compiled(listing.text), first) << listing.text;
  }
}

}  // namespace
