#include "writers/export_log.h"

#include <cstdint>

#include "compiler/log_window.h"
#include "platform/pc/gate.h"
#include "platform/pc/text_console.h"
#include "platform/pc/video.h"
#include "toolkit/credits.h"
#include "toolkit/screen.h"

namespace {

const std::string kLineEnd = {CR, LF};

// The log window of the console screen, inside its frame.
constexpr int kLogX1 = kLogWindow.x1;
constexpr int kLogY1 = kLogWindow.y1;
constexpr int kLogX2 = kLogWindow.x2;
constexpr int kLogY2 = kLogWindow.y2;
constexpr int kLogRows = kLogY2 - kLogY1 + 1;

// The window row (1-based) just below the last row of the log window that
// holds anything, so a message stands under the log instead of scrolling its
// first line away; kLogRows + 1 when the bottom row is taken.
int RowAfterLog() {
  platform::InterruptsOff gate;
  for (int row = kLogY2; row >= kLogY1; --row) {
    for (int column = kLogX1; column <= kLogX2; ++column) {
      const uint8_t c = VideoBuffer[platform::CellOffset(column, row)];
      if (c != ' ' && c != 0) return row - kLogY1 + 2;
    }
  }
  return 1;
}

}  // namespace

void ShowExportLine(const std::string& line) {
  int column = 1;
  int row = 1;
  platform::CursorCell(&column, &row);
  const uint8_t attr = platform::TextAttr();
  const int next = RowAfterLog();
  platform::Window(kLogX1, kLogY1, kLogX2, kLogY2);
  if (next > kLogRows) {
    platform::GotoXY(1, kLogRows);
    platform::Write(kLineEnd);
  } else {
    platform::GotoXY(1, next);
  }
  platform::WriteLn(line);
  platform::Window(1, 1, platform::kScreenColumns, platform::kScreenRows);
  platform::GotoXY(column, row);
  platform::SetTextAttr(attr);
}
