// The console in-process: the screen layout cell by cell, the commands of the
// one-key loop and the range editing, with the tick fired by hand.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "compiler/compile.h"
#include "console/command_loop.h"
#include "console/program.h"
#include "console/range_edit.h"
#include "console/screen_layout.h"
#include "machine/source_name.h"
#include "machine/start.h"
#include "machine/tune_load.h"
#include "platform/pc/cp437.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/pc_seams.h"
#include "platform/pc/text_console.h"
#include "platform/pc/tick.h"
#include "platform/pc/video.h"
#include "player/controls.h"
#include "player/status_cells.h"
#include "testing/machine/machine_reset.h"
#include "toolkit/screen.h"
#include "toolkit/text.h"
#include "toolkit/toolkit.h"
#include "tune/phase.h"

namespace {

namespace fs = std::filesystem;

std::string Row(int row, int from = 1, int to = 80) {
  std::string s;
  for (int col = from; col <= to; ++col)
    s += static_cast<char>(VideoBuffer[platform::CellOffset(col, row)]);
  return platform::Cp437ToUtf8(s);
}
uint8_t Attr(int col, int row) { return VideoBuffer[platform::CellOffset(col, row) + 1]; }
void Push(std::initializer_list<int> keys) {
  for (int k : keys) platform::PushKey(static_cast<uint8_t>(k));
}

class ConsoleTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    testing_support::ResetMachine();
    SetProgramCredits();
  }
  void SetUp() override {
    platform::ResetKeyboard();
    platform::ResetTextConsole();
    dir_ = fs::temp_directory_path() /
           ("dezazur_console_" +
            std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    fs::create_directories(dir_);
    old_cwd_ = fs::current_path();
    fs::current_path(dir_);
  }
  void TearDown() override {
    SetPlima(OFF);
    LinkPlima(OFF);
    platform::ResetKeyboard();
    fs::current_path(old_cwd_);
    fs::remove_all(dir_);
  }
  // The screen as the program shows it after start-up on a source.
  void StartOn(const std::string& source_text, const std::string& name = "TUNE.MUS") {
    std::string file = name;
    for (char& c : file) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::ofstream(dir_ / file) << source_text;
    SourceName = name;
    DrawConsoleScreen();
    WriteAt(3, 2, PadStr(SourceName, 33));
    ASSERT_TRUE(CompileSource(SourceName));
    LinkPlima(ON);
    SetPlima(OFF);
    ResetPlima();
    SetPlimaSpeed(NORMAL);
    ShowOptionsMenu();
  }
  static void Ticks(int n) {
    for (int i = 0; i < n; ++i) platform::FireTick();
  }
  fs::path dir_, old_cwd_;
};

const char kDemo[] =
    "; demo tune\nSPEED fast\nMOV X1 2\n:TOP\n4C 4\n4E 4\n4G+ 8\nP 2\nDEC X1\nJNZ X1 :TOP\n"
    "JMP :END\n5C 16\n:END\nREPEAT 1\n3A\nENDREP\nENDPLW\n";

TEST_F(ConsoleTest, ScreenAfterStartUp) {
  StartOn(kDemo);
  const std::string rows[] = {
      "╔═ Status Window ═══════════════════╤═════════════╤═══════════╤════════════════╕",
      "║ TUNE.MUS                          │ Begin:    1 │ End:   14 │ Position:    0 │",
      "╟─────────────────┬─────────────┬───┴─────────────┴─┬─────────┴────────────────┤",
      "║ Tick: LINKED    │ Plima: STOP │ Speed: NORMAL     │ TimerTick Watch:         │",
      "╙─────────────────┴─────────────┴───────────────────┴──────────────────────────┘",
      "╔═ Log Window ═════════════════════════════════════════════════════════════════╕",
      "║ - Opening TUNE.MUS                                                           │",
      "║ - Pass 1: Building Label Table.                                              │",
      "║ - Pass 2: Building Code.                                                     │",
      "║ * Saving TUNE.PLW                                                            │",
      "║ - Ready.                                                                     │",
  };
  for (int r = 0; r < 11; ++r) EXPECT_EQ(Row(r + 1), rows[r]) << "row " << r + 1;
  std::string bottom = "╙";
  for (int i = 0; i < 78; ++i) bottom += "─";
  EXPECT_EQ(Row(16), bottom + "┘");
  EXPECT_EQ(Row(17, 1, 19), "╔═ Options Window ═");
  EXPECT_EQ(Row(19),
            "║ T)ick (toggle)      B)egin (set)        +)speed             S)ave .PAS file  │");
  EXPECT_EQ(Row(20),
            "║ R)estart            E)nd   (set)        -)speed             Q)uit            │");
  EXPECT_EQ(Row(21),
            "║ !)Reset                                                                      │");
  EXPECT_EQ(Row(22),
            "╟──────────────────────────────────────────────────────────────────────────────┤");
  EXPECT_EQ(Row(23),
            "║ (Start/Stop Plima with [ENTER])  -  Make your choice :                       │");
  EXPECT_EQ(Row(24, 1, 2), "╙─");
  EXPECT_EQ(Row(25), std::string(80, ' '));
  int col, row;
  platform::CursorCell(&col, &row);
  EXPECT_EQ(col, 58);
  EXPECT_EQ(row, 23);

  struct Cell {
    int col, row;
    uint8_t attr;
    const char* what;
  } cells[] = {
      {1, 1, 0x07, "frame"},        {3, 1, 0x0F, "title"},       {39, 2, 0x0F, "Begin:"},
      {49, 2, 0x07, "begin value"}, {3, 2, 0x07, "source name"}, {9, 4, 0x0F, "link state"},
      {28, 4, 0x0F, "play state"},  {42, 4, 0x0F, "speed name"}, {78, 2, 0x07, "position"},
      {3, 19, 0x0F, "menu key T"},  {4, 19, 0x07, "menu text"},  {63, 19, 0x0F, "menu key S"},
      {3, 23, 0x0F, "prompt"},      {3, 7, 0x07, "log line"},    {37, 3, 0x07, "joint"},
  };
  for (const Cell& c : cells) EXPECT_EQ(Attr(c.col, c.row), c.attr) << c.what;
}

TEST_F(ConsoleTest, ALongSourceNameShowsItsFirst33Characters) {
  StartOn("4C 1\n", std::string(40, 'X') + ".MUS");
  EXPECT_EQ(Row(2, 3, 36), std::string(33, 'X') + " ");
}

TEST_F(ConsoleTest, CommandsChangeThePlayerAndItsCells) {
  StartOn(kDemo);
  DoCommand(0x0D);  // Enter
  EXPECT_EQ(Row(4, 28, 31), "PLAY");
  Ticks(1);
  EXPECT_EQ(Row(2, 75, 78), "   3");  // SPEED and MOV pass in the tick of the first note
  EXPECT_NE(Row(4, 73, 78), "      ") << "the watch moves on every tick";
  DoCommand(0x0D);
  EXPECT_EQ(Row(4, 28, 31), "STOP");

  const char* faster[] = {"FAST     ", "HYPERFAST", "HYPERFAST"};
  SetPlimaSpeed(NORMAL);
  for (const char* name : faster) {
    DoCommand('+');
    EXPECT_EQ(Row(4, 42, 50), name);
  }
  const char* slower[] = {"FAST     ", "NORMAL   ", "SLOW     ",
                          "SLOWEST  ", "HYPERSLOW", "HYPERSLOW"};
  for (const char* name : slower) {
    DoCommand('-');
    EXPECT_EQ(Row(4, 42, 50), name);
  }

  DoCommand('T');
  EXPECT_EQ(Row(4, 9, 16), "UNLINKED");
  const std::string watch = Row(4, 73, 78);
  Ticks(3);
  EXPECT_EQ(Row(4, 73, 78), watch) << "the watch stands still while unlinked";
  DoCommand('T');
  EXPECT_EQ(Row(4, 9, 16), "LINKED  ");
  Ticks(1);
  EXPECT_NE(Row(4, 73, 78), watch);

  DoCommand('!');
  EXPECT_EQ(Row(2, 75, 78), "   0");
  EXPECT_EQ(Row(4, 42, 50), "NORMAL   ");
}

TEST_F(ConsoleTest, ExtendedKeysAreTurnsOfTheirOwnAndTheirScanCodesCommands) {
  StartOn(kDemo);
  // Del (0, 53h) saves as "S" does; Ins (0, 52h) restarts; PgDn (0, 51h) quits.
  Push({0x00, 0x53, 0x00, 0x51});
  platform::PushKey('!');  // must not be read: PgDn ended the loop
  CommandLoop();
  EXPECT_EQ(LastKey, 'Q');
  EXPECT_TRUE(fs::exists(dir_ / "tune.pas"));
  EXPECT_EQ(platform::ReadKey(), '!');
}

TEST_F(ConsoleTest, LowerCaseIsUpperCase) {
  StartOn(kDemo);
  Push({'t', 'q'});
  CommandLoop();
  EXPECT_EQ(Row(4, 9, 16), "UNLINKED");
}

TEST_F(ConsoleTest, RangeEditing) {
  StartOn(kDemo);
  // "B": 0 and 14 are refused (1..13), 5 is taken.
  Push({'B', 0x19, '0', 0x0D, 0x19, '1', '4', 0x0D, 0x19, '5', 0x0D, 'Q'});
  CommandLoop();
  EXPECT_EQ(PlimaBeginPos(), 5);
  EXPECT_EQ(Row(kRangeRow, kBeginColumn, kBeginColumn + kRangeWidth - 1), "   5");
  // "E": 5 is refused (6..14), 9 is taken; "R" restarts at the begin.
  Push({'E', 0x19, '5', 0x0D, 0x19, '9', 0x0D, 'R', 'Q'});
  CommandLoop();
  EXPECT_EQ(PlimaEndPos(), 9);
  EXPECT_EQ(Row(kRangeRow, kEndColumn, kEndColumn + kRangeWidth - 1), "   9");
  EXPECT_EQ(Row(2, 75, 78), "   4");
  // "!" gives the whole range back.
  DoCommand('!');
  EXPECT_EQ(PlimaBeginPos(), 1);
  EXPECT_EQ(PlimaEndPos(), 14);
}

// Rows 7 to 15, the log window, as one text.
std::string LogRows() {
  std::string log;
  for (int row = 7; row <= 15; ++row) log += Row(row, 3, 78) + "\n";
  return log;
}

TEST_F(ConsoleTest, SSaysItSavesAndARefusedValueSaysWhy) {
  StartOn(kDemo);
  // "S" leaves a line in the log, as the compile leaves one for the .PLW.
  EXPECT_EQ(LogRows().find("* Saving TUNE.PAS"), std::string::npos);
  DoCommand('S');
  EXPECT_TRUE(fs::exists(dir_ / "tune.pas"));
  EXPECT_NE(LogRows().find("* Saving TUNE.PAS"), std::string::npos) << LogRows();
  // Enter on a value outside 1..13 leaves the editor open and says so on the
  // prompt row; the end of input then leaves the field as it was.
  Push({0x19, '0', 0x0D});
  platform::EndOfInput();
  EditBegin();
  EXPECT_EQ(Row(23, 3, 77), PadStr("Out of range: 1 to 13 only. Correct it and hit [ENTER].", 75));
  EXPECT_EQ(Attr(3, 23) & 0x08, 0x08);  // high intensity, as the prompt
  EXPECT_EQ(PlimaBeginPos(), 1);
}

TEST_F(ConsoleTest, ATuneOfOnePhaseHasNoRangeToEdit) {
  StartOn("4C 1\n");
  Push({'B', 'E', '7', 0x0D, 'Q'});
  CommandLoop();  // would hang in the editor if it were entered
  EXPECT_EQ(PlimaBeginPos(), 1);
  EXPECT_EQ(PlimaEndPos(), 1);
}

TEST_F(ConsoleTest, TheQuitRequestInsideTheEditorLeavesTheRangeAndEndsTheLoop) {
  StartOn(kDemo);
  Push({'E', 0x19, '3'});
  platform::EndOfInput();
  CommandLoop();
  EXPECT_EQ(LastKey, 'Q');
  EXPECT_EQ(PlimaEndPos(), 14);
  EXPECT_EQ(Row(kRangeRow, kEndColumn, kEndColumn + kRangeWidth - 1), "  14");
}

}  // namespace
