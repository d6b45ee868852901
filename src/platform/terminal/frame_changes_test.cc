/*
 * Runs AppendFrameChanges over a table of small edits to a blank page and compares the whole
 * output string. FakeCodes supplies readable marks for the terminal's sequences, so each expected
 * string shows the order in which moves, looks and characters go out. A case with null bytes
 * expects a refusal instead.
 */
#include "platform/terminal/frame_changes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "platform/pc/video.h"

namespace platform::terminal {
namespace {

// Looks and moves written out as <aXX>, <normal> and <row,column>.
FrameCodes FakeCodes() {
  FrameCodes codes;
  // Each attribute gets a text of its own, so a wrong look shows in the comparison; 0x1E gives
  // <a1E>, six bytes with its terminator.
  for (int a = 0; a < 256; ++a) {
    char text[8];
    std::snprintf(text, sizeof text, "<a%02X>", a);
    codes.looks[a] = text;
  }
  codes.blank[0x00] = true;
  codes.normal = "<normal>";
  codes.move = [](int row, int column, std::string* out) {
    *out += "<" + std::to_string(row) + "," + std::to_string(column) + ">";
  };
  return codes;
}

struct Cell {
  int row;
  int column;
  uint8_t character;
  uint8_t attribute;
};

TEST(FrameChangesTest, SendsTheChangedCellsThenTheCursor) {
  struct Case {
    const char* what;
    std::vector<Cell> changes;
    int rows;
    const char* bytes;  // nullptr: the frame is left to curses
  };
  // In the gap case, writing column 10 leaves the cursor at 11, so column 12 needs a move, while
  // look 1E still holds and is not sent again.
  const Case cases[] = {
      {"nothing changed: the cursor only", {}, 24, "<22,56>"},
      {"one cell", {{3, 70, 0xDB, 0x1E}}, 24, "<3,70><a1E>\xE2\x96\x88<normal><22,56>"},
      {"a run in one look: one move, one look",
       {{3, 70, 'A', 0x1E}, {3, 71, 'B', 0x1E}},
       24,
       "<3,70><a1E>AB<normal><22,56>"},
      {"a run in two looks",
       {{3, 70, 'A', 0x1E}, {3, 71, 'B', 0x70}},
       24,
       "<3,70><a1E>A<a70>B<normal><22,56>"},
      {"a gap: a move each, the look kept",
       {{1, 10, 'A', 0x1E}, {1, 12, 'B', 0x1E}},
       24,
       "<1,10><a1E>A<1,12>B<normal><22,56>"},
      {"a row's last cell, then the next row's first: moved, never wrapped",
       {{5, 79, 'A', 0x07}, {6, 0, 'B', 0x07}},
       24,
       "<5,79><a07>A<6,0>B<normal><22,56>"},
      {"a blank look sends a blank", {{2, 0, 'X', 0x00}}, 24, "<2,0><a00> <normal><22,56>"},
      {"code page 437",
       {{0, 0, 0x82, 0x07}, {0, 1, 0xB1, 0x07}},
       24,
       "<0,0><a07>\xC3\xA9\xE2\x96\x92<normal><22,56>"},
      {"rows beyond those shown are not sent", {{24, 0, 'X', 0x07}}, 24, "<22,56>"},
      {"the last cell shown is curses' own", {{23, 79, 'X', 0x07}}, 24, nullptr},
      {"on 25 rows too", {{24, 79, 'X', 0x07}}, 25, nullptr},
  };
  const FrameCodes codes = FakeCodes();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> shown(kVideoPageBytes), next;
    // Changed cells that keep 0x07 still expect <a07>, because a frame starts with the look
    // unknown.
    for (int i = 0; i < kVideoPageBytes; i += 2) {
      shown[i] = ' ';
      shown[i + 1] = 0x07;
    }
    next = shown;
    for (const Cell& cell : c.changes) {
      // Two bytes a cell, character first: row 3, column 70 is cell 310, bytes 620 and 621.
      const int at = 2 * (cell.row * kScreenColumns + cell.column);
      next[at] = cell.character;
      next[at + 1] = cell.attribute;
    }
    // Text already in the string shows that a frame is appended, and that a refused one leaves it
    // alone.
    std::string out = "before";
    const bool sent = AppendFrameChanges(shown.data(), next.data(), c.rows, 22, 56, codes, &out);
    if (c.bytes == nullptr) {
      EXPECT_FALSE(sent);
      EXPECT_EQ(out, "before");
    } else {
      EXPECT_TRUE(sent);
      EXPECT_EQ(out, std::string("before") + c.bytes);
    }
  }
}

}  // namespace
}  // namespace platform::terminal
