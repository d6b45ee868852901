#include "console/playback.h"

#include <string>

#include "platform/pc/text_console.h"
#include "platform/pc/tick.h"
#include "platform/process.h"
#include "platform/sound/sound_device.h"
#include "toolkit/screen.h"
#include "toolkit/toolkit.h"

namespace {

// The line being collected from the text console's output.
std::string log_line;

void FlushLogLine() {
  platform::PlainLine(log_line);
  log_line.clear();
}

// Line ends end a line; the bell and the other control characters that only
// move the cursor are dropped.
void TapLog(std::string_view bytes) {
  for (char c : bytes) {
    if (c == '\n') {
      FlushLogLine();
    } else if (c != '\r' && c != '\a' && c != '\b') {
      log_line += c;
    }
  }
}

}  // namespace

LogLines::LogLines() {
  log_line.clear();
  platform::SetOutputTap(TapLog);
}

LogLines::~LogLines() {
  platform::SetOutputTap(nullptr);
  if (!log_line.empty()) FlushLogLine();
}
