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

FieldKeyResult HandleNumberKey(NumberField* field, int width, bool extended, uint8_t key) {
  std::string& t = field->text;
  int& cursor = field->cursor;
  const int len = static_cast<int>(t.size());
  FieldKeyResult result;
  // The code read last is tested, as the editor always did: a scan code
  // 0Dh counts as Enter too.
  result.enter = key == kEnter;
  if (extended) {
    switch (key) {
      case kHome:
        cursor = 0;
        break;
      case kEnd:
        cursor = len;
        break;
      case kLeft:
        if (cursor > 0) --cursor;
        break;
      case kRight:
        if (cursor < len) ++cursor;
        break;
      case kIns:
        field->insert = !field->insert;
        break;
      case kDel:
        if (cursor < len) t.erase(cursor, 1);
        break;
      default:
        break;
    }
  } else if (key == kBackspace) {
    if (cursor > 0) {
      t.erase(cursor - 1, 1);
      --cursor;
    }
  } else if (key == kCtrlY) {
    t.clear();
    cursor = 0;
    result.cleared = true;
  } else if (IsNumberChar(key)) {
    if (!(len >= width && cursor >= width)) {
      if (field->insert && len < width) {
        t.insert(t.begin() + cursor, static_cast<char>(key));
      } else {
        t = t.substr(0, cursor) + static_cast<char>(key) +
            (cursor + 1 < len ? t.substr(cursor + 1) : "");
      }
      ++cursor;
    }
  }
  return result;
}

void EditNumber(int x, int y, int width, std::string* text, int32_t lo, int32_t hi,
                void (*refused)(int32_t lo, int32_t hi)) {
  if (lo > hi) return;
  const std::string given = *text;
  NumberField field{*text, 0, false};
  if (static_cast<int>(field.text.size()) > width) field.text.resize(width);
  WriteAt(x, y, SpaceStr(width));
  WriteAt(x, y, field.text + " ");
  platform::GotoXY(x, y);
  for (;;) {
    // The quit request (Ctrl-C, a signal, the end of input) leaves the field
    // with the text it was given.
    uint8_t key = platform::ReadKey();
    if (platform::QuitRequested()) {
      *text = given;
      return;
    }
    const bool extended = key == 0;
    if (extended) {
      key = platform::ReadKey();
      if (platform::QuitRequested()) {
        *text = given;
        return;
      }
    }
    const FieldKeyResult result = HandleNumberKey(&field, width, extended, key);
    if (result.cleared) WriteAt(x, y, SpaceStr(width));
    WriteAt(x, y, field.text + " ");
    platform::GotoXY(x + field.cursor, y);
    *text = field.text;
    if (result.enter) {
      const int32_t value = StrToNum(field.text);
      if (lo <= value && value <= hi) return;
      if (refused != nullptr) {
        refused(lo, hi);
        platform::GotoXY(x + field.cursor, y);
      }
    }
  }
}
