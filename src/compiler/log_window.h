// Where the compile, the load of a ".PLW" file and the export write their
// lines.
#pragma once

/// The log window of the console screen, inside the log frame: columns 3..78,
/// rows 7..15. The compile writes its lines there, and so does the export's
/// error line.
struct TextRect {
  int x1, y1, x2, y2;
};
constexpr TextRect kLogWindow{3, 7, 78, 15};
