#include "console/screen_layout.h"

#include <string>

#include "platform/pc/text_console.h"
#include "platform/process.h"
#include "player/status_cells.h"
#include "toolkit/screen.h"
#include "toolkit/text.h"

namespace {

constexpr char kDoubleTopJoint = '\xD1';  // ╤
constexpr char kTopJoint = '\xC2';        // ┬
constexpr char kVertical = '\xB3';        // │
constexpr char kBottomJoint = '\xC1';     // ┴

struct MenuItem {
  int x, y;
  const char* text;
};
// Row 19 from left to right, then row 20, then row 21.
constexpr MenuItem kMenu[] = {
    {3, 19, "Tick (toggle)"},   {23, 19, "Begin (set)"}, {43, 19, "+speed"},
    {63, 19, "Save .PAS file"}, {3, 20, "Restart"},      {23, 20, "End   (set)"},
    {43, 20, "-speed"},         {63, 20, "Quit"},        {3, 21, "!Reset"},
};

// A label of a live cell (player/status_cells.h), one blank before it.
void WriteLabelBefore(int column, int row, const std::string& label) {
  WriteHiAt(column - 1 - static_cast<int>(label.size()), row, label);
}

}  // namespace

void DrawConsoleScreen() {
  platform::ShowFullScreen();
  platform::ClrScr();
  DrawStdBox(1, 1, 80, 5);
  WriteHiAt(3, 1, " Status Window ");
  DrawStdBox(1, 6, 80, 16);
  WriteHiAt(3, 6, " Log Window ");
  DrawStdBox(1, 17, 80, 24);
  WriteHiAt(3, 17, " Options Window ");
  DrawRule(1, 80, 3);
  WriteHiAt(3, 4, "Tick:");
  DrawColumnRule(19, 3, 1, false);
  WriteHiAt(21, 4, "Plima:");
  DrawColumnRule(33, 3, 1, false);
  WriteHiAt(35, 4, "Speed:");
  DrawColumnRule(53, 3, 1, false);
  WriteHiAt(55, 4, "TimerTick Watch:");
  DrawColumnRule(37, 1, 1, true);
  WriteLabelBefore(kBeginColumn, kRangeRow, "Begin:");
  DrawColumnRule(51, 1, 1, true);
  WriteLabelBefore(kEndColumn, kRangeRow, "End:");
  DrawColumnRule(63, 1, 1, true);
  WriteLabelBefore(kPositionColumn, kPositionRow, "Position:");
  DrawRule(1, 80, 22);
}

void DrawColumnRule(int x, int y, int count, bool double_top) {
  WriteAt(x, y, std::string(1, double_top ? kDoubleTopJoint : kTopJoint));
  for (int i = 1; i <= count; ++i) WriteAt(x, y + i, std::string(1, kVertical));
  WriteAt(x, y + count + 1, std::string(1, kBottomJoint));
}

void ShowOptionsMenu() {
  platform::Window(3, 19, 79, 21);
  platform::ClrScr();
  platform::Window(1, 1, 80, 25);
  WriteAt(3, 23, PadStr("", 75));
  for (const MenuItem& item : kMenu) WriteMenuItem(item.x, item.y, item.text);
  WriteHiAt(3, 23, "(Start/Stop Plima with [ENTER])  -  Make your choice : ");
}

void WriteMenuItem(int x, int y, const char* text) {
  const std::string t = text;
  WriteHiAt(x, y, t.substr(0, 1));
  WriteAt(x + 1, y, ")" + t.substr(1));
}
