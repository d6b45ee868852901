#include "platform/pc/text_console.h"

#include <atomic>
#include <cstring>

#include "platform/pc/gate.h"
#include "platform/pc/video.h"

namespace platform {
namespace {

// Console state, all screen-absolute and 1-based. Only the foreground uses it;
// the terminal thread reads the cursor under the gate.
struct Console {
  int win_x1 = 1, win_y1 = 1, win_x2 = kScreenColumns, win_y2 = kScreenRows;
  int cur_x = 1, cur_y = 1;
  uint8_t attr = 0x07;
  OutputTap tap = nullptr;
};
std::atomic<BellHook> bell_hook{nullptr};
Console con;

uint8_t* Page() { return VideoPage(kColorVideoSegment); }

void FillRow(int row, int x1, int x2, uint8_t attr) {
  uint8_t* p = Page() + CellOffset(x1, row);
  for (int x = x1; x <= x2; ++x) {
    *p++ = ' ';
    *p++ = attr;
  }
}

// Scrolls the window up by one line; the new bottom line is blank.
void ScrollUp() {
  const int width_bytes = (con.win_x2 - con.win_x1 + 1) * 2;
  for (int row = con.win_y1; row < con.win_y2; ++row) {
    std::memmove(Page() + CellOffset(con.win_x1, row), Page() + CellOffset(con.win_x1, row + 1),
                 width_bytes);
  }
  FillRow(con.win_y2, con.win_x1, con.win_x2, con.attr);
}

void LineFeed() {
  if (con.cur_y < con.win_y2) {
    ++con.cur_y;
  } else {
    ScrollUp();
  }
}

// One byte through the BIOS teletype rules, gate held.
void PutByte(uint8_t c) {
  switch (c) {
    case 7:
      RingBell();
      return;
    case 8:
      if (con.cur_x > con.win_x1) --con.cur_x;
      return;
    case 10:
      LineFeed();
      return;
    case 13:
      con.cur_x = con.win_x1;
      return;
    default:
      break;
  }
  uint8_t* p = Page() + CellOffset(con.cur_x, con.cur_y);
  p[0] = c;
  p[1] = con.attr;
  if (++con.cur_x > con.win_x2) {
    con.cur_x = con.win_x1;
    LineFeed();
  }
}

}  // namespace

void Window(int x1, int y1, int x2, int y2) {
  if (x1 < 1 || y1 < 1 || x2 > kScreenColumns || y2 > kScreenRows || x1 > x2 || y1 > y2) return;
  InterruptsOff gate;
  con.win_x1 = x1;
  con.win_y1 = y1;
  con.win_x2 = x2;
  con.win_y2 = y2;
  con.cur_x = x1;
  con.cur_y = y1;
  MarkVideoChanged();
}

void ClrScr() {
  InterruptsOff gate;
  for (int row = con.win_y1; row <= con.win_y2; ++row)
    FillRow(row, con.win_x1, con.win_x2, con.attr);
  con.cur_x = con.win_x1;
  con.cur_y = con.win_y1;
  MarkVideoChanged();
}

void GotoXY(int x, int y) {
  InterruptsOff gate;
  const int cx = con.win_x1 + x - 1, cy = con.win_y1 + y - 1;
  if (x < 1 || y < 1 || cx > con.win_x2 || cy > con.win_y2) return;
  con.cur_x = cx;
  con.cur_y = cy;
  MarkVideoChanged();
}

int WhereX() {
  InterruptsOff gate;
  return con.cur_x - con.win_x1 + 1;
}

int WhereY() {
  InterruptsOff gate;
  return con.cur_y - con.win_y1 + 1;
}

uint8_t TextAttr() { return con.attr; }
void SetTextAttr(uint8_t attr) { con.attr = attr; }
void HighVideo() { con.attr |= 0x08; }
void LowVideo() { con.attr &= 0xF7; }

void Write(std::string_view text) {
  if (con.tap) con.tap(text);
  InterruptsOff gate;
  for (char c : text) PutByte(static_cast<uint8_t>(c));
  MarkVideoChanged();
}

void WriteLn(std::string_view text) {
  Write(text);
  Write("\r\n");
}

void CursorCell(int* column, int* row) {
  InterruptsOff gate;
  *column = con.cur_x;
  *row = con.cur_y;
}

void SetOutputTap(OutputTap tap) { con.tap = tap; }

void RingBell() {
  if (BellHook hook = bell_hook.load()) hook();
}

void SetBellHook(BellHook hook) { bell_hook.store(hook); }

void ResetTextConsole() {
  InterruptsOff gate;
  con = Console{};
  for (int row = 1; row <= kScreenRows; ++row) FillRow(row, 1, kScreenColumns, 0x07);
  MarkVideoChanged();
}

}  // namespace platform
