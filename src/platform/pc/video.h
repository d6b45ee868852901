// The PC's text page: 80 x 25 cells of (code-page-437 character, attribute).
//
// The cell of (column, row), both 1-based, is the byte pair at offset
// (row - 1) * 160 + (column - 1) * 2: character first, attribute second.
// The low nibble of an attribute is the foreground colour, the high nibble the
// background; bit 3 is high intensity, bit 7 blink. Writers hold the
// interrupt gate (gate.h) while they store into the page, and mark it
// changed.
#pragma once

#include <cstdint>

namespace platform {

constexpr int kScreenColumns = 80;
constexpr int kScreenRows = 25;
constexpr int kVideoPageBytes = kScreenColumns * kScreenRows * 2;  // 4000

constexpr uint16_t kColorVideoSegment = 0xB800;
constexpr uint16_t kMonoVideoSegment = 0xB000;

/// The text page at a video segment: B800h (colour) and B000h (monochrome)
/// both reach the one emulated page.
uint8_t* VideoPage(uint16_t segment);

/// The BIOS video mode query (interrupt 10h, function 0Fh): 3 for a colour
/// text screen, 7 for a monochrome one (a terminal without colours).
uint8_t GetVideoMode();
/// The mode of the display the host found at start (3 until then).
void SetVideoMode(uint8_t mode);

/// The page's generation: every writer of the page (or of the console's
/// cursor) counts one up after its write, with the gate held, so a reader
/// that holds the gate sees whether anything changed since its last copy.
void MarkVideoChanged();
uint64_t VideoGeneration();
/// Called by MarkVideoChanged (gate held, so it must not block): how the
/// front end that shows the page learns of a change. Null: none.
using VideoChangeHook = void (*)();
void SetVideoChangeHook(VideoChangeHook hook);

/// Byte offset of a cell in the page.
constexpr int CellOffset(int column, int row) { return (row - 1) * 160 + (column - 1) * 2; }

}  // namespace platform
