#include "toolkit/edit_number.h"

#include "platform/pc/keyboard.h"
#include "platform/pc/text_console.h"
#include "toolkit/screen.h"
#include "toolkit/text.h"

namespace {

constexpr uint8_t kEnter = 0x0D;
constexpr uint8_t kBackspace = 0x08;
constexpr uint8_t kCtrlY = 0x19;
constexpr uint8_t kHome = 0x47, kEnd = 0x4F, kLeft = 0x4B, kRight = 0x4D, kIns = 0x52, kDel = 0x53;

bool IsNumberChar(uint8_t c) { return c == '-' || c == '.' || (c >= '0' && c <= '9'); }

}  // namespace

void EditNumber(int x, int y, int width, std::string* text, int32_t lo, int32_t hi) {
  if (lo > hi) return;
  const std::string given = *text;
  std::string& t = *text;
  if (static_cast<int>(t.size()) > width) t.resize(width);
  int cursor = x;
  bool insert_mode = false;
  WriteAt(x, y, SpaceStr(width));
  WriteAt(x, y, t + " ");
  platform::GotoXY(cursor, y);
  uint8_t key = 0;
  for (;;) {
    if (key == kEnter) {
      int32_t value = StrToNum(t);
      if (lo <= value && value <= hi) return;
    }
    // The quit request (Ctrl-C, a signal, the end of input) leaves the field
    // with the text it was given.
    auto read_key = [&key, &t, &given] {
      key = platform::ReadKey();
      if (!platform::QuitRequested()) return true;
      t = given;
      return false;
    };
    if (!read_key()) return;
    const int len = static_cast<int>(t.size());
    if (key == 0) {
      if (!read_key()) return;
      switch (key) {
        case kHome:
          cursor = x;
          break;
        case kEnd:
          cursor = x + len;
          break;
        case kLeft:
          if (cursor > x) --cursor;
          break;
        case kRight:
          if (cursor < x + len) ++cursor;
          break;
        case kIns:
          insert_mode = !insert_mode;
          break;
        case kDel:
          if (cursor - x < len) t.erase(cursor - x, 1);
          break;
        default:
          break;
      }
    } else if (key == kBackspace) {
      if (cursor > x) {
        t.erase(cursor - x - 1, 1);
        --cursor;
      }
    } else if (key == kCtrlY) {
      t.clear();
      cursor = x;
      WriteAt(x, y, SpaceStr(width));
    } else if (IsNumberChar(key)) {
      const int p = cursor - x;
      if (!(len >= width && cursor >= x + width)) {
        if (insert_mode && len < width) {
          t.insert(t.begin() + p, static_cast<char>(key));
        } else {
          t = t.substr(0, p) + static_cast<char>(key) + (p + 1 < len ? t.substr(p + 1) : "");
        }
        ++cursor;
      }
    }
    WriteAt(x, y, t + " ");
    platform::GotoXY(cursor, y);
  }
}
