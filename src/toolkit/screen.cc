#include "toolkit/screen.h"

#include <string>

#include "platform/pc/text_console.h"
#include "platform/pc/video.h"
#include "toolkit/text.h"

uint8_t* VideoBuffer = nullptr;
uint16_t VideoSeg = 0;

const char StdBoxFrame[] = "\xC9\xCD\xB8\xB3\xD9\xC4\xD3\xBA";

namespace {
constexpr uint8_t kMonochromeMode = 7;
}  // namespace

void WriteAt(int column, int row, std::string_view text) {
  platform::GotoXY(column, row);
  platform::Write(text);
}

void WriteHiAt(int column, int row, std::string_view text) {
  platform::HighVideo();
  WriteAt(column, row, text);
  platform::LowVideo();
}

void DrawBox(int x1, int y1, int x2, int y2, std::string_view frame) {
  if (frame.size() < 8) return;
  // The widths are 8-bit on the PC: callers pass x2 > x1.
  const int w = static_cast<uint8_t>(x2 - x1 - 1);
  WriteAt(x1, y1, frame[0] + CharStr(frame[1], w) + frame[2]);
  const std::string middle = frame[7] + CharStr(frame.size() >= 9 ? frame[8] : ' ', w) + frame[3];
  for (int r = y1 + 1; r <= y2 - 1; ++r) WriteAt(x1, r, middle);
  WriteAt(x1, y2, frame[6] + CharStr(frame[5], w) + frame[4]);
}

void DrawStdBox(int x1, int y1, int x2, int y2) { DrawBox(x1, y1, x2, y2, StdBoxFrame); }

void DrawRule(int x1, int x2, int row) {
  WriteAt(x1, row, '\xC7' + CharStr('\xC4', static_cast<uint8_t>(x2 - x1 - 1)) + '\xB4');
}

bool IsColorDisplay() { return platform::GetVideoMode() != kMonochromeMode; }

void InitScreen() {
  VideoSeg = IsColorDisplay() ? platform::kColorVideoSegment : platform::kMonoVideoSegment;
  VideoBuffer = platform::VideoPage(VideoSeg);
}
