#include "writers/pascal_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/pc/text_console.h"
#include "platform/pc/video.h"
#include "player/phase_table.h"
#include "toolkit/credits.h"
#include "toolkit/screen.h"
#include "toolkit/text.h"
#include "toolkit/toolkit.h"
#include "tune/phase.h"

namespace fs = std::filesystem;

namespace {

const std::string kTestData = DEZAZUR_SOURCE_DIR "/src/writers/testdata/";

// The phases of the 17-line demo tune as the compiler gives them.
const std::vector<PlimaPhase> kDemoPhases = {
    {0, 5, 2},  {0, 22, 2}, {4, 1, 4},  {4, 5, 4}, {4, 9, 8},  {0, 0, 2}, {0, 24, 0},
    {0, 26, 3}, {0, 4, 11}, {5, 1, 16}, {0, 2, 1}, {3, 10, 1}, {0, 3, 0}, {0, 1, 0},
};

void LoadPhases(const std::vector<PlimaPhase>& phases) {
  if (PhaseTable == nullptr) AllocatePhaseTable();
  std::fill(PhaseTable, PhaseTable + kPhaseTableSize, PlimaPhase{0, 0, 0});
  std::copy(phases.begin(), phases.end(), PhaseTable + 1);
  PhaseCount = static_cast<uint16_t>(phases.size());
}

std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(text.substr(start, end - start));
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

// The first line where two texts differ, for a readable failure.
std::string FirstDifference(const std::string& expected, const std::string& actual) {
  std::vector<std::string> e = Lines(expected);
  std::vector<std::string> a = Lines(actual);
  for (size_t i = 0; i < std::max(e.size(), a.size()); ++i) {
    std::string el = i < e.size() ? e[i] : "<none>";
    std::string al = i < a.size() ? a[i] : "<none>";
    if (el != al)
      return "line " + std::to_string(i + 1) + "\n  expected [" + el + "]\n  actual   [" + al + "]";
  }
  return "same lines, different line ends";
}

// The text of a row of the log window, columns 3 to 78, without trailing blanks.
std::string LogRow(int row) {
  std::string s;
  for (int column = 3; column <= 78; ++column)
    s += static_cast<char>(VideoBuffer[platform::CellOffset(column, row)]);
  return TrimRight(s);
}

std::string tapped;
void Tap(std::string_view bytes) { tapped += bytes; }

class PascalWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::ResetTextConsole();
    InitToolkit();
    SetProgName("DEZAZUR");
    SetProgTitle("Plima_List_Compiler");
    SetProgVersion("1.10");
    LoadPhases({});
    std::random_device random;
    dir_ = fs::temp_directory_path() / ("dz_export_" + std::to_string(random()));
    fs::create_directory(dir_);
    old_cwd_ = fs::current_path();
    fs::current_path(dir_);
  }
  void TearDown() override {
    platform::SetOutputTap(nullptr);
    fs::current_path(old_cwd_);
    fs::remove_all(dir_);
  }

  // Every entry under the folder with its bytes ("<dir>" for a folder).
  std::map<std::string, std::string> Snapshot(const fs::path& under) const {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(under)) {
      out[fs::relative(e.path(), under).string()] =
          e.is_directory() ? "<dir>" : ReadBytes(e.path());
    }
    return out;
  }

  // The test folder as a DOS name with a drive prefix: A:\TMP\DZ_EXPORT_...
  std::string DosDir() const {
    std::string s = dir_.string();
    std::replace(s.begin(), s.end(), '/', '\\');
    return "A:" + UpperStr(s);
  }

  fs::path dir_;
  fs::path old_cwd_;
};

TEST_F(PascalWriterTest, GoldenFiles) {
  struct Case {
    const char* golden;
    std::string name;
    std::vector<PlimaPhase> phases;
  } cases[] = {
      // Compiled from 4C 8, 4E 8 and ENDPLW.
      {"song.pas", "SONG.MUS", {{4, 1, 8}, {4, 5, 8}, {0, 1, 0}}},
      // ARRAY[0..1]: entry 0 and the end entry on one line.
      {"count0.pas", "EMPTY.MUS", {}},
      // The end entry alone on the last line, after its indent.
      {"count1.pas", "ONE.MUS", {{0, 1, 0}}},
      // A Duration of 1000 and of 65535, MOV on X1 (Note 22) and on X15 (246).
      {"wide_fields.pas",
       "WIDE.MUS",
       {{4, 1, 1000}, {0, 22, 2}, {0, 246, 65535}, {6, 12, 0}, {0, 0, 7}}},
      // 59 characters: cut in banner line 3, whole in the "Playing" line.
      {"long_name.pas",
       "C:\\MUSIC\\SOUNDTRACKS\\ADVENTURE\\THE_VERY_LONG_TITLE_TUNE.MUS",
       {{4, 1, 8}, {0, 1, 0}}},
      {"drive_path.pas", "A:\\X.Y\\TUNE", {{3, 10, 4}, {0, 1, 0}}},
      {"escaped_name.pas", "IT'S*)X.MUS", kDemoPhases},
      {"demo.pas", "DEMO.MUS", kDemoPhases},
  };
  for (const Case& c : cases) {
    LoadPhases(c.phases);
    const std::string expected = ReadBytes(kTestData + c.golden);
    ASSERT_FALSE(expected.empty()) << c.golden;
    const std::string actual = PascalProgramText(c.name);
    EXPECT_EQ(actual, expected) << c.golden << ": " << FirstDifference(expected, actual);
  }
}

TEST(PascalFileNameTest, DirectoryPartBaseNameAndPas) {
  struct Case {
    std::string name;
    std::string pas;
  } cases[] = {
      {"SONG.MUS", "SONG.PAS"},
      {"C:\\TUNES\\SONG.MUS", "C:\\TUNES\\SONG.PAS"},
      {"A:\\X.Y\\TUNE", "A:\\X.Y\\TUNE.PAS"},  // the dot of the folder does not count
      {"..\\SONG", "..\\SONG.PAS"},
      {"A.B.C", "A.B.PAS"},  // the name ends at the last dot
      {"TUNE.", "TUNE.PAS"},
      {"B:SONG.MUS", "B:SONG.PAS"},
      {"tunes/My_Long_Tune_Name.mus", "tunes/My_Long_Tune_Name.PAS"},  // no 8-character cap
  };
  for (const Case& c : cases) EXPECT_EQ(PascalFileName(c.name), c.pas) << c.name;
}

TEST_F(PascalWriterTest, NameCannotChangeTheProgram) {
  struct Case {
    std::string name;
    std::string in_banner;   // after "Plima data from file "
    std::string in_literal;  // after "WriteLn('Playing "
  } cases[] = {
      {"IT'S*)X.MUS", "IT'S* )X.MUS", "IT''S*)X.MUS"},
      {"**)", "** )", "**)"},
      {"*)*)'')", "* )* )'')", "*)*)'''')"},
      {std::string("A\x01\t\r\n\x1A\x1F\0B", 9), "A???????B", "A???????B"},
      // A name is UTF-8, as Linux names are; the text is code page 437, as
      // the screen shows the name: e acute is 82h, a byte that is no UTF-8
      // a "?", and the banner keeps its 77 characters.
      {"\xC3\xA9T\xC3\xA9.MUS", "\x82T\x82.MUS", "\x82T\x82.MUS"},
      {"\x7F\x84\xDB(*{}",
       "\x7F?"
       "?(*{}",
       "\x7F?"
       "?(*{}"},
      {"\xE2\x99\xAA'*)", "?'* )", "?''*)"},
      // The "*" lands on the 70th character of the banner text; the blank
      // after it falls to the cut.
      {std::string(48, 'N') + "*)", std::string(48, 'N') + "* )", std::string(48, 'N') + "*)"},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> lines = Lines(PascalProgramText(c.name));
    const auto playing = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
      return l.rfind("  WriteLn('Playing ", 0) == 0;
    });
    ASSERT_NE(playing, lines.end());
    const std::string& banner = lines[2];
    EXPECT_EQ(banner, "(*  " + PadStr("Plima data from file " + c.in_banner, 70) + " *)")
        << c.in_banner;
    EXPECT_EQ(banner.size(), 77u) << c.in_banner;
    EXPECT_EQ(banner.find("*)"), 75u) << "the comment ends early: " << banner;
    EXPECT_EQ(*playing, "  WriteLn('Playing " + c.in_literal + ".......');") << c.in_literal;
  }
}

TEST_F(PascalWriterTest, WritesTheGoldenSongBesideTheSourceInItsCase) {
  LoadPhases({{4, 1, 8}, {4, 5, 8}, {0, 1, 0}});
  WriteBytes("song.mus", "4C 8\n4E 8\nENDPLW\n");
  WriteBytes("song.pas", "an older export");
  ASSERT_TRUE(WritePascalProgram("SONG.MUS"));
  EXPECT_EQ(ReadBytes("song.pas"), ReadBytes(kTestData + "song.pas"));
  // "S" again writes the same file anew; no temporary file stays.
  ASSERT_TRUE(WritePascalProgram("SONG.MUS"));
  EXPECT_EQ(ReadBytes("song.pas"), ReadBytes(kTestData + "song.pas"));
  EXPECT_EQ(Snapshot(".").size(), 2u);
  // Nothing is shown on success.
  EXPECT_EQ(LogRow(7), "");
}

TEST_F(PascalWriterTest, DrivePrefixedNameLandsInTheSourcesFolder) {
  LoadPhases({{3, 10, 4}, {0, 1, 0}});
  fs::create_directory("x.y");
  WriteBytes("x.y/tune", "3A 4\nENDPLW\n");
  const std::string name = DosDir() + "\\X.Y\\TUNE";  // A:\TMP\DZ_EXPORT_...\X.Y\TUNE
  ASSERT_TRUE(WritePascalProgram(name));
  const std::string written = ReadBytes("x.y/tune.pas");
  EXPECT_EQ(written, PascalProgramText(name));
  EXPECT_EQ(Lines(written)[2], "(*  " + PadStr("Plima data from file " + name, 70) + " *)");
  EXPECT_EQ((std::map<std::string, std::string>{
                {"x.y", "<dir>"}, {"x.y/tune", "3A 4\nENDPLW\n"}, {"x.y/tune.pas", written}}),
            Snapshot("."));
}

TEST_F(PascalWriterTest, FailuresWriteNothingAndReportOneLine) {
  struct Case {
    const char* what;
    std::string name;
    std::vector<std::string> folders;
    std::map<std::string, std::string> files;
    std::string line;
  } cases[] = {
      {"missing folder",
       "NOSUCH\\TUNE.MUS",
       {},
       {{"tune.pas", "old"}},
       "! ERROR: Cannot write File NOSUCH\\TUNE.PAS"},
      // The new file is written whole, then the rename onto the folder fails.
      {"a folder in the way",
       "TUNE.MUS",
       {"tune.pas"},
       {{"tune.mus", "ENDPLW"}},
       "! ERROR: Cannot write File TUNE.PAS"},
      {"the source itself",
       "TUNE.PAS",
       {},
       {{"tune.pas", "ENDPLW"}},
       "! ERROR: File TUNE.PAS would overwrite its own source"},
      {"the source through a folder of other case",
       "SUB\\SONG.PAS",
       {"Sub"},
       {{"Sub/Song.pas", "ENDPLW"}},
       "! ERROR: File SUB\\SONG.PAS would overwrite its own source"},
  };
  LoadPhases(kDemoPhases);
  int row = 0;
  for (const Case& c : cases) {
    const fs::path run = dir_ / std::to_string(++row);
    fs::create_directory(run);
    fs::current_path(run);
    for (const std::string& f : c.folders) fs::create_directory(f);
    for (const auto& [path, bytes] : c.files) WriteBytes(path, bytes);
    const auto before = Snapshot(".");
    platform::ResetTextConsole();
    tapped.clear();
    platform::SetOutputTap(Tap);

    EXPECT_FALSE(WritePascalProgram(c.name)) << c.what;

    platform::SetOutputTap(nullptr);
    EXPECT_EQ(Snapshot("."), before) << c.what;
    EXPECT_EQ(LogRow(7), c.line) << c.what;
    EXPECT_EQ(tapped, c.line + "\r\n") << c.what;  // one line of a batch log
  }
}

TEST_F(PascalWriterTest, ErrorLineStandsUnderTheLogAndTheScreenStateReturns) {
  const std::string msg = "! ERROR: Cannot write File NOSUCH\\TUNE.PAS";
  struct Case {
    const char* what;
    int log_lines;
    bool unfinished;  // the last log line has no line end and takes row 15
    int failures;
    std::vector<std::string> rows;  // rows 7 to 15 of the log window
  } cases[] = {
      {"empty log", 0, false, 1, {msg, "", "", "", "", "", "", "", ""}},
      {"a compile log", 5, false, 1, {"- 1", "- 2", "- 3", "- 4", "- 5", msg, "", "", ""}},
      {"two failures", 5, false, 2, {"- 1", "- 2", "- 3", "- 4", "- 5", msg, msg, "", ""}},
      {"a scrolled log", 9, false, 1, {"- 3", "- 4", "- 5", "- 6", "- 7", "- 8", "- 9", msg, ""}},
      {"bottom row taken",
       8,
       true,
       1,
       {"- 3", "- 4", "- 5", "- 6", "- 7", "- 8", "- tail", msg, ""}},
  };
  for (const Case& c : cases) {
    platform::ResetTextConsole();
    platform::Window(3, 7, 78, 15);
    for (int i = 1; i <= c.log_lines; ++i) platform::WriteLn("- " + std::to_string(i));
    if (c.unfinished) platform::Write("- tail");
    platform::Window(1, 1, 80, 25);
    platform::GotoXY(58, 23);
    platform::SetTextAttr(0x17);

    for (int i = 0; i < c.failures; ++i) EXPECT_FALSE(WritePascalProgram("NOSUCH\\TUNE.MUS"));

    std::vector<std::string> rows;
    for (int r = 7; r <= 15; ++r) rows.push_back(LogRow(r));
    EXPECT_EQ(rows, c.rows) << c.what;
    int column = 0;
    int line = 0;
    platform::CursorCell(&column, &line);
    EXPECT_EQ(column, 58) << c.what;
    EXPECT_EQ(line, 23) << c.what;
    EXPECT_EQ(platform::TextAttr(), 0x17) << c.what;
    platform::GotoXY(80, 25);  // reachable only in the whole-screen window
    EXPECT_EQ(platform::WhereX() * 100 + platform::WhereY(), 8025) << c.what;
  }
}

}  // namespace
