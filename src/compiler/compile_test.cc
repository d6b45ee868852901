#include "compiler/compile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "compiler/compile_fixture_test.h"
#include "platform/pc/text_console.h"
#include "platform/pc/video.h"
#include "testing/console_log.h"
#include "testing/scratch_dir.h"
#include "tune/phase.h"

namespace {

namespace fs = std::filesystem;

const fs::path kTestData = fs::path(DEZAZUR_SOURCE_DIR) / "src/compiler/testdata";
const fs::path kDemo = fs::path(DEZAZUR_SOURCE_DIR) / "src/compiler/testdata/demo.mus";

std::string Repeat(std::string_view text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

PlimaPhase Note(int octave, int note, int duration) {
  return PlimaPhase{static_cast<uint8_t>(octave), static_cast<uint8_t>(note),
                    static_cast<uint16_t>(duration)};
}
PlimaPhase Ctl(int code, int duration, int reg = 0) {
  return ControlPhase(static_cast<PhaseCode>(code), static_cast<uint8_t>(reg),
                      static_cast<uint16_t>(duration));
}

std::string Show(const PlimaPhase& p) {
  return "(" + std::to_string(p.Octave) + ", " + std::to_string(p.Note) + ", " +
         std::to_string(p.Duration) + ")";
}

class CompileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::ResetTextConsole();
    compile_fixture::Clear();
    ConsoleLog::Start();
  }
  void TearDown() override { ConsoleLog::Stop(); }

  /// Every line the compile wrote, scrolled out of the window or not.
  static std::vector<std::string> LogLines() {
    std::string rest;
    std::vector<std::string> lines = ConsoleLog::Lines(&rest);
    EXPECT_EQ(rest, "") << "a log line without its line end";
    return lines;
  }

  /// One screen row of video memory, columns from..to, as characters.
  static std::string ScreenRow(int row, int from, int to) {
    const uint8_t* page = platform::VideoPage(platform::kColorVideoSegment);
    std::string s;
    for (int col = from; col <= to; ++col)
      s += static_cast<char>(page[platform::CellOffset(col, row)]);
    return s;
  }

  /// Only the whole-screen window lets the cursor reach (80, 25).
  static void ExpectWholeScreenWindow() {
    platform::GotoXY(80, 25);
    EXPECT_EQ(platform::WhereX(), 80);
    EXPECT_EQ(platform::WhereY(), 25);
  }

  static void ExpectPhases(const std::vector<PlimaPhase>& phases) {
    ASSERT_EQ(compile_fixture::count, phases.size());
    for (size_t i = 0; i < phases.size(); ++i) {
      EXPECT_EQ(Show(compile_fixture::table[i + 1]), Show(phases[i])) << "phase " << i + 1;
    }
  }

  ScratchDir dir_;
};

TEST_F(CompileTest, GoldenFiles) {
  struct Case {
    fs::path source;
    std::string put_as;
    std::string compile_name;
    std::string golden;
    std::string output;
  } cases[] = {
      {kTestData / "two_line.mus", "TWO.MUS", "TWO", "two_line.plw", "TWO.PLW"},  // 27 bytes
      {kTestData / "empty.mus", "EMPTY.MUS", "EMPTY", "empty.plw", "EMPTY.PLW"},  // 19 bytes
      // The source on disk is lower case; the output follows its style.
      {kDemo, "demo.mus", "DEMO.MUS", "demo.plw", "demo.plw"},  // 75 bytes
  };
  for (const auto& c : cases) {
    const std::string source = ScratchDir::Get(c.source);
    ScratchDir::Put(c.put_as, source);
    EXPECT_TRUE(compile_fixture::Compile(c.compile_name)) << c.compile_name;
    const std::string golden = ScratchDir::Get(kTestData / c.golden);
    ASSERT_FALSE(golden.empty()) << c.golden;
    EXPECT_EQ(ScratchDir::Get(c.output), golden) << c.compile_name;
    EXPECT_EQ(compile_fixture::count, (golden.size() - 19) / 4) << c.compile_name;
    EXPECT_EQ(ScratchDir::Get(c.put_as), source) << "the source is left as it was";
  }
}

TEST_F(CompileTest, DemoLogInTheLogWindow) {
  ScratchDir::Put("demo.mus", ScratchDir::Get(kDemo));
  ASSERT_TRUE(compile_fixture::Compile("DEMO.MUS"));
  const std::string expected[] = {
      "- Opening DEMO.MUS",
      "- Pass 1: Building Label Table.",
      "- Pass 2: Building Code.",
      "* Saving DEMO.PLW",
      "- Ready.",
      "",
      "",
      "",
      "",
  };
  for (int row = 7; row <= 15; ++row) {
    const std::string text = expected[row - 7];
    EXPECT_EQ(ScreenRow(row, 3, 78), text + std::string(76 - text.size(), ' ')) << "row " << row;
    EXPECT_EQ(ScreenRow(row, 1, 2) + ScreenRow(row, 79, 80), "    ") << "row " << row;
  }
  EXPECT_EQ(ScreenRow(6, 1, 80), std::string(80, ' '));
  EXPECT_EQ(ScreenRow(16, 1, 80), std::string(80, ' '));
  ExpectWholeScreenWindow();
  ExpectPhases({Ctl(5, 2), Ctl(6, 2, 1), Note(4, 1, 4), Note(4, 5, 4), Note(4, 9, 8), Ctl(0, 2),
                Ctl(8, 0, 1), Ctl(10, 3, 1), Ctl(4, 11), Note(5, 1, 16), Ctl(2, 1), Note(3, 10, 1),
                Ctl(3, 0), Ctl(1, 0)});
}

TEST_F(CompileTest, DemoWithAnUndefinedLabelStopsAtLineTen) {
  ScratchDir::Put("DEMO.MUS", ScratchDir::Get(kTestData / "demo_topp.mus"));
  EXPECT_FALSE(compile_fixture::Compile("DEMO"));
  const std::string expected[] = {
      "- Opening DEMO.MUS",
      "- Pass 1: Building Label Table.",
      "- Pass 2: Building Code.",
      "! ERROR: Syntax Error or Invalid Label in line 10",
      "",
  };
  for (int row = 7; row <= 11; ++row) {
    const std::string text = expected[row - 7];
    EXPECT_EQ(ScreenRow(row, 3, 78), text + std::string(76 - text.size(), ' ')) << "row " << row;
  }
  EXPECT_EQ(compile_fixture::count, 0);
  EXPECT_FALSE(fs::exists("DEMO.PLW"));
  ExpectWholeScreenWindow();
}

// One source per row, compiled as TUNE.MUS: either the phases it gives, or the
// one error line that ends its log.
struct CompileCase {
  const char* what;
  std::string source;
  std::vector<PlimaPhase> phases;
  std::string error = {};  // empty: the compile succeeds
};

std::vector<PlimaPhase> Pauses(int count) { return std::vector<PlimaPhase>(count, Ctl(0, 1)); }

std::vector<CompileCase> CompileCases() {
  std::vector<CompileCase> cases = {
      {"comments, blank lines and lines of blanks count as lines",
       "; comment\n\n   \n\t\t\n  ; indented\nJMP :NONE\n",
       {},
       "! ERROR: Invalid Label :NONE in line 6"},
      {"tabs separate words", "\t4C\t4\n\tMOV\tX1\t7\t\n", {Note(4, 1, 4), Ctl(6, 7, 1)}},
      {"case does not matter",
       "speed slow\nmov x3 1\n:loop\n4c 4\njnz x3 :Loop\n",
       {Ctl(5, 4), Ctl(6, 1, 3), Note(4, 1, 4), Ctl(10, 3, 3)}},
      {"every statement in lower case",
       "endplw\nrepeat 2\nendrep\ninc x1\ndec x2\njz x1 :l\njmp :l\nspeed slow\np 1\n:l\n"
       "jnz x3 :l\nmov x4 5\n3h+ 2\n",
       {Ctl(1, 0), Ctl(2, 2), Ctl(3, 0), Ctl(7, 0, 1), Ctl(8, 0, 2), Ctl(9, 10, 1), Ctl(4, 10),
        Ctl(5, 4), Ctl(0, 1), Ctl(10, 10, 3), Ctl(6, 5, 4), Note(3, 12, 2)}},
      {"a first word beginning with P is a pause; the length is word 2",
       "PAUSE 3\nP4\nP\nPX 2\n",
       {Ctl(0, 3), Ctl(0, 1), Ctl(0, 1), Ctl(0, 2)}},
      {"4C8 is a C of length 1", "4C8\n", {Note(4, 1, 1)}},
      {"words that are no statement are skipped",
       "7C 4\n0C 4\n4X 4\n4\nHELLO 1\n:\nENDPLWX\nC4 1\n4C 2\n",
       {Note(4, 1, 2)}},
      {"missing and non-numbers give 0: 1 for P, REPEAT and notes, 0 for MOV",
       "P\nREPEAT\n4C\nMOV X1\nP x\nREPEAT 0\n4C 1.5\nMOV X2 abc\n",
       {Ctl(0, 1), Ctl(2, 1), Note(4, 1, 1), Ctl(6, 0, 1), Ctl(0, 1), Ctl(2, 1), Note(4, 1, 1),
        Ctl(6, 0, 2)}},
      {"numbers in hex", "P $10\nMOV X1 $FF\nREPEAT +2\n", {Ctl(0, 16), Ctl(6, 255, 1), Ctl(2, 2)}},
      {"note letters and sharps",
       "4C\n4C+\n4D\n4D+\n4E\n4E+\n4F\n4F+\n4G\n4G+\n4A\n4A+\n4B\n4B+\n4H\n4H+\n4C#\n4C+X\n1C\n"
       "6H 7\n",
       {Note(4, 1, 1),  Note(4, 2, 1),  Note(4, 3, 1),  Note(4, 4, 1),  Note(4, 5, 1),
        Note(4, 6, 1),  Note(4, 6, 1),  Note(4, 7, 1),  Note(4, 8, 1),  Note(4, 9, 1),
        Note(4, 10, 1), Note(4, 11, 1), Note(4, 11, 1), Note(4, 12, 1), Note(4, 12, 1),
        Note(4, 12, 1), Note(4, 1, 1),  Note(4, 1, 1),  Note(1, 1, 1),  Note(6, 12, 7)}},
      {"speed names; anything else is NORMAL",
       "SPEED HYPERFAST\nSPEED fast\nSPEED normal\nSPEED SLOW\nSPEED SLOWEST\nSPEED HYPERSLOW\n"
       "SPEED 2\nSPEED\n",
       {Ctl(5, 1), Ctl(5, 2), Ctl(5, 3), Ctl(5, 4), Ctl(5, 5), Ctl(5, 6), Ctl(5, 3), Ctl(5, 3)}},
      {"registers in the high nibble",
       "MOV X15 1\nINC X1\nDEC X07\nJZ X2 :L\nJNZ X15 :L\n:L\n",
       {Ctl(6, 1, 15), Ctl(7, 0, 1), Ctl(8, 0, 7), Ctl(9, 6, 2), Ctl(10, 6, 15)}},
      {"MOV keeps a number above 255 whole",
       "MOV X1 300\nMOV X1 65535\nP $FFFF\n",
       {Ctl(6, 300, 1), Ctl(6, 65535, 1), Ctl(0, 65535)}},
      {"a label is kept to 10 characters",
       ":ABCDEFGHIJKL\n4C 1\nJMP :ABCDEFGHI\n",
       {Note(4, 1, 1), Ctl(4, 1)}},
      {"the full name of a cut label finds nothing",
       ":ABCDEFGHIJKL\nJMP :ABCDEFGHIJKL\n",
       {},
       "! ERROR: Invalid Label :ABCDEFGHIJKL in line 2"},
      {"forward and backward jumps",
       ":BACK\n4C 1\nJMP :FWD\nJMP :BACK\n:FWD\nENDPLW\n",
       {Note(4, 1, 1), Ctl(4, 4), Ctl(4, 1), Ctl(1, 0)}},
      {"a label on the last line is compile_fixture::count + 1",
       "JMP :END\n4C 1\n:END",
       {Ctl(4, 3), Note(4, 1, 1)}},
      {"a label line compiles nothing else", ":TOP 4C 4\nJMP :TOP\n", {Ctl(4, 1)}},
      {"after ENDPLW, unbalanced repeats, no ENDPLW at the end",
       "ENDPLW\nREPEAT 2\nREPEAT 3\nENDREP\n4C 1\n",
       {Ctl(1, 0), Ctl(2, 2), Ctl(2, 3), Ctl(3, 0), Note(4, 1, 1)}},
      {"trailing words are ignored, past the tenth too",
       "4C 4 ; comment\nMOV X1 5 a b c d e f g h i j k l\n",
       {Note(4, 1, 4), Ctl(6, 5, 1)}},
      {"only 255 characters of a line are read, only 100 count",
       "4C 2 " + std::string(300, 'x') + "\n4D" + std::string(98, ' ') + "5\n4E 3\n",
       {Note(4, 1, 2), Note(4, 3, 1), Note(4, 5, 3)}},
      {"CR LF, LF and CR end lines; Ctrl-Z ends the source",
       "4C 1\r\n4D 1\r4E 1\n\x1A"
       "4F 1\n",
       {Note(4, 1, 1), Note(4, 3, 1), Note(4, 5, 1)}},
      // The errors, each with its line number.
      {"JMP without the colon", ":TOP\nJMP TOP\n", {}, "! ERROR: Invalid Label TOP in line 2"},
      {"JMP without a label", "JMP\n", {}, "! ERROR: Invalid Label  in line 1"},
      {"JZ without a label", ":L\nJZ X1\n", {}, "! ERROR: Syntax Error or Invalid Label in line 2"},
      {"JZ without a register",
       ":L\nJZ X0 :L\n",
       {},
       "! ERROR: Syntax Error or Invalid Label in line 2"},
      {"JNZ with register 16",
       ":L\nJNZ X16 :L\n",
       {},
       "! ERROR: Syntax Error or Invalid Label in line 2"},
      {"MOV to no register", "MOV R1 2\n", {}, "! ERROR: Invalid register R1 in line 1"},
      {"INC without a register", "\nINC\n", {}, "! ERROR: Invalid register  in line 2"},
      {"DEC X16", "DEC X16\n", {}, "! ERROR: Invalid register X16 in line 1"},
      {"MOV X99999", "MOV X99999 1\n", {}, "! ERROR: Invalid register X99999 in line 1"},
      {"INC X-1", "INC X-1\n", {}, "! ERROR: Invalid register X-1 in line 1"},
      {"a redefined label fails in pass 1, before any error of pass 2",
       "JMP :NOWHERE\n:A\n4C 1\n:a\n",
       {},
       "! ERROR: Label :A redefined in line 4"},
      {"pause above 65535", "P 65536\n", {}, "! ERROR: Number out of range in line 1"},
      {"pause of $10000", "4C 1\nP $10000\n", {}, "! ERROR: Number out of range in line 2"},
      {"negative note length", "4C -1\n", {}, "! ERROR: Number out of range in line 1"},
      {"REPEAT 70000", "REPEAT 70000\n", {}, "! ERROR: Number out of range in line 1"},
      {"MOV X1 65536", "MOV X1 65536\n", {}, "! ERROR: Number out of range in line 1"},
      {"MOV X1 -5", "MOV X1 -5\n", {}, "! ERROR: Number out of range in line 1"},
  };
  // The table's limits.
  std::vector<PlimaPhase> full = Pauses(2000);
  full[0] = Ctl(4, 2001);
  cases.push_back({"2000 phases fill the table; a label after them is 2001",
                   "JMP :END\n" + Repeat("P 1\n", 1999) + ":END\n", full});
  cases.push_back({"a 2001st phase",
                   Repeat("P 1\n", 2000) + "; more\n4C 1\n",
                   {},
                   "! ERROR: Too many phases (more than 2000) in line 2002"});
  cases.push_back({"pass 1 counts past 2000 and fails first",
                   Repeat("P 1\n", 2001) + ":L\n:L\n",
                   {},
                   "! ERROR: Label :L redefined in line 2003"});
  std::string labels;
  for (int i = 0; i < 255; ++i) labels += ":L" + std::to_string(i) + "\n";
  cases.push_back({"255 labels", labels + "JMP :L254\nJMP :L0\n", {Ctl(4, 1), Ctl(4, 1)}});
  cases.push_back({"a 256th label",
                   labels + ":MORE\n",
                   {},
                   "! ERROR: Too many labels (more than 255) in line 256"});
  cases.push_back({"line numbers past 65535",
                   Repeat(";\n", 99999) + "\nJMP :X\n",
                   {},
                   "! ERROR: Invalid Label :X in line 100001"});
  return cases;
}

TEST_F(CompileTest, CompileCases) {
  for (const CompileCase& c : CompileCases()) {
    SCOPED_TRACE(c.what);
    compile_fixture::Clear();
    ConsoleLog::Clear();
    fs::remove("TUNE.PLW");
    ScratchDir::Put("TUNE.MUS", c.source);

    const bool ok = compile_fixture::Compile("TUNE");
    const std::vector<std::string> log = LogLines();
    ASSERT_GE(log.size(), 1u);
    EXPECT_EQ(log[0], "- Opening TUNE.MUS");
    ExpectWholeScreenWindow();
    if (c.error.empty()) {
      EXPECT_TRUE(ok);
      EXPECT_EQ(log.back(), "- Ready.");
      ExpectPhases(c.phases);
      EXPECT_EQ(ScratchDir::Get("TUNE.PLW").size(), 19 + 4 * c.phases.size());
    } else {
      EXPECT_FALSE(ok);
      EXPECT_EQ(log.back(), c.error);
      int errors = 0;
      for (const std::string& line : log) errors += line.starts_with("! ERROR: ");
      EXPECT_EQ(errors, 1);
      EXPECT_EQ(compile_fixture::count, 0);
      EXPECT_FALSE(fs::exists("TUNE.PLW"));
    }
  }
}

TEST_F(CompileTest, OpeningErrors) {
  EXPECT_FALSE(compile_fixture::Compile("NOPE"));
  EXPECT_EQ(LogLines(),
            (std::vector<std::string>{"- Opening NOPE.MUS", "! ERROR: File NOPE.MUS not found."}));
  ExpectWholeScreenWindow();

  // A folder or a FIFO is no file, and the line says what it is.
  fs::create_directory("SONG.MUS");
  ASSERT_EQ(mkfifo("PIPE.MUS", 0600), 0);
  const struct {
    const char* source;
    const char* line;
  } cases[] = {
      {"SONG", "! ERROR: File SONG.MUS is a folder, not a file"},
      {"PIPE", "! ERROR: File PIPE.MUS is a FIFO, not a file"},
  };
  for (const auto& c : cases) {
    ConsoleLog::Clear();
    EXPECT_FALSE(compile_fixture::Compile(c.source));
    EXPECT_EQ(LogLines().back(), c.line);
  }
}

TEST_F(CompileTest, FileThatCannotBeOpened) {
  ScratchDir::Put("LOCKED.MUS", "4C 1\n");
  fs::permissions("LOCKED.MUS", fs::perms::none);
  if (!ScratchDir::Get("LOCKED.MUS").empty()) GTEST_SKIP() << "permissions do not bind this user";
  EXPECT_FALSE(compile_fixture::Compile("LOCKED"));
  EXPECT_EQ(LogLines().back(), "! ERROR: Cannot open File LOCKED.MUS");
  ExpectWholeScreenWindow();
}

// The recompile on save reads no source above its bound: a huge file (here
// a symlink to a sparse one) is refused at once, unread, and the table the
// player plays from is not touched; one at the bound compiles.
TEST_F(CompileTest, ARecompileRefusesASourceAboveItsBound) {
  struct Case {
    const char* name;
    int64_t size;
    bool compiled;
  } cases[] = {
      {"8 GiB", int64_t{8} << 30, false},
      {"one byte above the bound", kMaxRecompileSourceBytes + 1, false},
      {"at the bound", kMaxRecompileSourceBytes, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir::Put("huge.bin", "4C 1\n");
    fs::resize_file("huge.bin", static_cast<uintmax_t>(c.size));
    fs::remove("TUNE.MUS");
    fs::create_symlink("huge.bin", "TUNE.MUS");
    std::vector<PlimaPhase> table(kPhaseTableSize, PlimaPhase{});
    uint16_t count = 7;
    ConsoleLog::Clear();
    EXPECT_EQ(CompileMusic("TUNE", {.table = table.data(), .count = &count},
                           {.output = {}, .max_source_bytes = kMaxRecompileSourceBytes}),
              c.compiled);
    if (c.compiled) {
      EXPECT_EQ(count, 1);
      EXPECT_EQ(LogLines().back(), "- Ready.");
    } else {
      EXPECT_EQ(count, 7);
      EXPECT_EQ(LogLines(),
                (std::vector<std::string>{"- Opening TUNE.MUS",
                                          "! ERROR: File TUNE.MUS too large (more than 16 MiB)"}));
      EXPECT_EQ(table[1].Octave, 0);
    }
    ExpectWholeScreenWindow();
  }
}

// The last part of the path decides: a dot in a folder's name does not
// count, and ./ and ../ are plain folder parts.
TEST_F(CompileTest, DefaultExtensionWhenTheLastPartHasNoDot) {
  fs::create_directory("sub.dir");
  ScratchDir::Put("sub.dir/song.mus", "4C 1\n");
  ScratchDir::Put("TUNE.", "4D 1\n");
  ScratchDir::Put("demo.mus", "4E 1\n");
  struct Case {
    std::string name;
    std::string opening;
    std::string output;
  } cases[] = {
      {"SUB.DIR/SONG", "- Opening SUB.DIR/SONG.MUS", "sub.dir/song.plw"},
      {"./DEMO", "- Opening ./DEMO.MUS", "demo.plw"},
      {"SUB.DIR/../DEMO", "- Opening SUB.DIR/../DEMO.MUS", "demo.plw"},
      {"TUNE.", "- Opening TUNE.", "TUNE.PLW"},
  };
  for (const auto& c : cases) {
    ConsoleLog::Clear();
    fs::remove(c.output);
    EXPECT_TRUE(compile_fixture::Compile(c.name)) << c.name;
    EXPECT_EQ(LogLines().front(), c.opening);
    EXPECT_EQ(ScratchDir::Get(c.output).size(), 23u) << c.output;
  }
}

TEST_F(CompileTest, UnwritableOutputFailsAndLeavesNoFile) {
  ScratchDir::Put("TUNE.MUS", "4C 1\nENDPLW\n");
  ASSERT_TRUE(compile_fixture::Compile("TUNE"));
  ASSERT_EQ(compile_fixture::count, 2);
  fs::remove("TUNE.PLW");
  fs::create_directory("TUNE.PLW");  // the name is taken by a folder
  ScratchDir::Put("TUNE.MUS", "4C 1\n");
  ConsoleLog::Clear();

  EXPECT_FALSE(compile_fixture::Compile("TUNE"));
  EXPECT_EQ(LogLines(),
            (std::vector<std::string>{"- Opening TUNE.MUS", "- Pass 1: Building Label Table.",
                                      "- Pass 2: Building Code.", "* Saving TUNE.PLW",
                                      "! ERROR: Cannot write File TUNE.PLW"}));
  EXPECT_EQ(compile_fixture::count, 2) << "unchanged by a failed compile";
  ExpectWholeScreenWindow();
  EXPECT_TRUE(fs::is_empty("TUNE.PLW"));
  int entries = 0;
  for (const auto& e : fs::directory_iterator(dir_.path())) entries += !e.path().empty();
  EXPECT_EQ(entries, 2) << "no temporary file left";
}

TEST_F(CompileTest, AnOutputThatIsItsSourceIsRefused) {
  ScratchDir::Put("tune.plw", "4C 1\n");
  ScratchDir::Put("song.plw", "4D 1\n");
  fs::create_symlink("song.plw", "SONG.MUS");
  struct Case {
    std::string name;
    std::string error;
  } cases[] = {
      {"TUNE.PLW", "! ERROR: File TUNE.PLW would overwrite its own source"},
      {"SONG", "! ERROR: File SONG.PLW would overwrite its own source"},
  };
  for (const auto& c : cases) {
    ConsoleLog::Clear();
    EXPECT_FALSE(compile_fixture::Compile(c.name)) << c.name;
    const std::vector<std::string> log = LogLines();
    EXPECT_EQ(log.size(), 2u) << "the check comes before pass 1";
    EXPECT_EQ(log.back(), c.error);
    ExpectWholeScreenWindow();
  }
  EXPECT_EQ(ScratchDir::Get("tune.plw"), "4C 1\n");
  EXPECT_EQ(ScratchDir::Get("song.plw"), "4D 1\n");
  int entries = 0;
  for (const auto& e : fs::directory_iterator(dir_.path())) entries += !e.path().empty();
  EXPECT_EQ(entries, 3);
}

TEST_F(CompileTest, ReadErrorIsReported) {
  // Reading this file at offset 0 fails with an I/O error.
  fs::create_symlink("/proc/self/mem", "BAD.MUS");
  if (!fs::is_regular_file("BAD.MUS")) GTEST_SKIP() << "no /proc/self/mem";
  EXPECT_FALSE(compile_fixture::Compile("BAD"));
  EXPECT_EQ(LogLines(),
            (std::vector<std::string>{"- Opening BAD.MUS", "- Pass 1: Building Label Table.",
                                      "! ERROR: Cannot read File BAD.MUS"}));
  ExpectWholeScreenWindow();
  EXPECT_FALSE(fs::exists("BAD.PLW"));
}

}  // namespace
