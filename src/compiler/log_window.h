// Where the compile, the load of a ".PLW" file and the export write their
// lines.
#pragma once

#include "platform/pc/text_console.h"
#include "platform/pc/video.h"

/// The log window of the console screen, inside the log frame: columns 3..78,
/// rows 7..15. The compile writes its lines there, and so does the export's
/// error line.
struct TextRect {
  int x1, y1, x2, y2;
};
constexpr TextRect kLogWindow{3, 7, 78, 15};

/// The log window for the object's lifetime, the whole screen again after it.
struct LogWindowScope {
  LogWindowScope() { platform::Window(kLogWindow.x1, kLogWindow.y1, kLogWindow.x2, kLogWindow.y2); }
  ~LogWindowScope() { platform::Window(1, 1, platform::kScreenColumns, platform::kScreenRows); }
};
