#include "compiler/compile_target.h"

#include "platform/pc/text_console.h"

namespace {

// At the cursor, with a line end: the text console scrolls the window.
class Screen final : public CompileLog {
 public:
  void Line(std::string_view text) override { platform::WriteLn(text); }
};

}  // namespace

CompileLog& ScreenLog() {
  static Screen screen;
  return screen;
}
