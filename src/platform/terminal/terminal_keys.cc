#include "platform/terminal/terminal_keys.h"

#define NCURSES_NOMACROS
#include <curses.h>

#include <algorithm>
#include <array>
#include <iterator>

#include "platform/pc/cp437.h"

namespace platform::terminal {
namespace {

constexpr uint8_t kEnter = 0x0D;
constexpr uint8_t kBackspace = 0x08;
constexpr uint8_t kCtrlC = 0x03;
constexpr uint8_t kCtrlZ = 0x1A;
constexpr uint8_t kDelete = 0x7F;  // what most terminals send for Backspace

// Function keys and the PC scan codes they stand for. The keypad's corner
// keys (A1, A3, C1, C3) and the vt220 Find/Select keys are the Home, PgUp,
// End and PgDn of terminals that report the keypad or the editing block so.
struct ScanKey {
  int key;
  uint8_t scan_code;
};
constexpr ScanKey kScanKeys[] = {
    {KEY_HOME, 0x47},  {KEY_A1, 0x47},    {KEY_FIND, 0x47},                      // Home
    {KEY_END, 0x4F},   {KEY_C1, 0x4F},    {KEY_SELECT, 0x4F},                    // End
    {KEY_PPAGE, 0x49}, {KEY_A3, 0x49},                                           // PgUp
    {KEY_NPAGE, 0x51}, {KEY_C3, 0x51},                                           // PgDn
    {KEY_LEFT, 0x4B},  {KEY_RIGHT, 0x4D}, {KEY_UP, 0x48},     {KEY_DOWN, 0x50},  // arrows
    {KEY_IC, 0x52},    {KEY_DC, 0x53},    {KEY_BTAB, 0x0F},  // Ins, Del, Shift-Tab
    {KEY_F(1), 0x3B},  {KEY_F(2), 0x3C},  {KEY_F(3), 0x3D},   {KEY_F(4), 0x3E},  // F1-F4
    {KEY_F(5), 0x3F},  {KEY_F(6), 0x40},  {KEY_F(7), 0x41},   {KEY_F(8), 0x42},  // F5-F8
    {KEY_F(9), 0x43},  {KEY_F(10), 0x44},                                        // F9, F10
    {KEY_F(11), 0x85}, {KEY_F(12), 0x86},  // F11, F12: the enhanced keyboard's codes
};

#define ESC "\x1b"
const KeySequence kCommonSequences[] = {
    // Home and End: xterm (CSI and SS3), vt220 / Linux console / tmux, rxvt.
    {ESC "[H", KEY_HOME},
    {ESC "OH", KEY_HOME},
    {ESC "[1~", KEY_HOME},
    {ESC "[7~", KEY_HOME},
    {ESC "[F", KEY_END},
    {ESC "OF", KEY_END},
    {ESC "[4~", KEY_END},
    {ESC "[8~", KEY_END},
    // The editing block: vt220, shared by xterm, rxvt and the Linux console.
    {ESC "[2~", KEY_IC},
    {ESC "[3~", KEY_DC},
    {ESC "[5~", KEY_PPAGE},
    {ESC "[6~", KEY_NPAGE},
    // The arrows in normal and application cursor mode.
    {ESC "[A", KEY_UP},
    {ESC "[B", KEY_DOWN},
    {ESC "[C", KEY_RIGHT},
    {ESC "[D", KEY_LEFT},
    {ESC "OA", KEY_UP},
    {ESC "OB", KEY_DOWN},
    {ESC "OC", KEY_RIGHT},
    {ESC "OD", KEY_LEFT},
    // F1-F4: xterm (SS3 and CSI), vt220 / rxvt, the Linux console.
    {ESC "OP", KEY_F(1)},
    {ESC "OQ", KEY_F(2)},
    {ESC "OR", KEY_F(3)},
    {ESC "OS", KEY_F(4)},
    {ESC "[1P", KEY_F(1)},
    {ESC "[1Q", KEY_F(2)},
    {ESC "[1R", KEY_F(3)},
    {ESC "[1S", KEY_F(4)},
    {ESC "[11~", KEY_F(1)},
    {ESC "[12~", KEY_F(2)},
    {ESC "[13~", KEY_F(3)},
    {ESC "[14~", KEY_F(4)},
    {ESC "[[A", KEY_F(1)},
    {ESC "[[B", KEY_F(2)},
    {ESC "[[C", KEY_F(3)},
    {ESC "[[D", KEY_F(4)},
    {ESC "[[E", KEY_F(5)},
    // F5-F12: the vt220 numbering every one of them uses.
    {ESC "[15~", KEY_F(5)},
    {ESC "[17~", KEY_F(6)},
    {ESC "[18~", KEY_F(7)},
    {ESC "[19~", KEY_F(8)},
    {ESC "[20~", KEY_F(9)},
    {ESC "[21~", KEY_F(10)},
    {ESC "[23~", KEY_F(11)},
    {ESC "[24~", KEY_F(12)},
};

// The keypad in application mode: SS3 and a letter, each key its legend.
struct KeypadKey {
  const char* sequence;
  uint8_t character;
};
constexpr KeypadKey kKeypadKeys[] = {
    {ESC "Op", '0'},    {ESC "Oq", '1'}, {ESC "Or", '2'}, {ESC "Os", '3'}, {ESC "Ot", '4'},
    {ESC "Ou", '5'},    {ESC "Ov", '6'}, {ESC "Ow", '7'}, {ESC "Ox", '8'}, {ESC "Oy", '9'},
    {ESC "OM", kEnter}, {ESC "Ok", '+'}, {ESC "Om", '-'}, {ESC "Oj", '*'}, {ESC "Oo", '/'},
    {ESC "On", '.'},    {ESC "Ol", ','}, {ESC "OX", '='},
};
#undef ESC
// The keypad's codes, past every code ncurses names.
constexpr int kKeypadKeyBase = KEY_MAX + 1;

// The PC's scan codes of the main block's keys (US layout), by the ASCII
// characters they type, shifted or not: what an Alt chord gives after its 0.
// The digits and - and = give the codes of the enhanced keyboard's BIOS
// (78h..83h), as Alt with them does there.
struct AltKey {
  const char* characters;
  uint8_t scan_code;
};
constexpr AltKey kAltKeys[] = {
    {"\x1b", 0x01}, {"1!", 0x78},  {"2@", 0x79},     {"3#", 0x7A},  {"4$", 0x7B}, {"5%", 0x7C},
    {"6^", 0x7D},   {"7&", 0x7E},  {"8*", 0x7F},     {"9(", 0x80},  {"0)", 0x81}, {"-_", 0x82},
    {"=+", 0x83},   {"\t", 0xA5},  {"qQ", 0x10},     {"wW", 0x11},  {"eE", 0x12}, {"rR", 0x13},
    {"tT", 0x14},   {"yY", 0x15},  {"uU", 0x16},     {"iI", 0x17},  {"oO", 0x18}, {"pP", 0x19},
    {"[{", 0x1A},   {"]}", 0x1B},  {"\r\n", 0x1C},   {"aA", 0x1E},  {"sS", 0x1F}, {"dD", 0x20},
    {"fF", 0x21},   {"gG", 0x22},  {"hH", 0x23},     {"jJ", 0x24},  {"kK", 0x25}, {"lL", 0x26},
    {";:", 0x27},   {"'\"", 0x28}, {"`~", 0x29},     {"\\|", 0x2B}, {"zZ", 0x2C}, {"xX", 0x2D},
    {"cC", 0x2E},   {"vV", 0x2F},  {"bB", 0x30},     {"nN", 0x31},  {"mM", 0x32}, {",<", 0x33},
    {".>", 0x34},   {"/?", 0x35},  {"\x7f\b", 0x0E},
};

// The PC's colour numbers (blue 1, green 2, cyan 3, red 4, magenta 5, brown 6,
// light grey 7) in curses order (red 1, green 2, yellow 3, blue 4 ...).
constexpr int kCursesColour[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                  COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// Pairs under kEight: 8 foregrounds x 8 backgrounds fill all 64 pairs, and
// the one ncurses keeps fixed (0) must be the screen's usual light grey on
// black, so the PC's (fg, bg) = (7, 0) is numbered 0.
int EightPair(int fg, int bg) { return (bg * 8 + fg) ^ 7; }

// Pairs under kSixteen: 1 + bg * 16 + fg, leaving pair 0 to the terminal's
// own colours.
int SixteenPair(int fg, int bg) { return 1 + bg * 16 + fg; }

}  // namespace

KeyEvent DecodeKey(bool function_key, uint32_t key) {
  using Kind = KeyEvent::Kind;
  if (function_key) {
    if (key == KEY_RESIZE) return {Kind::kResize, 0};
    if (key == KEY_ENTER) return {Kind::kChar, kEnter};
    if (key == KEY_BACKSPACE) return {Kind::kChar, kBackspace};
    if (key >= static_cast<uint32_t>(kKeypadKeyBase) &&
        key < kKeypadKeyBase + std::size(kKeypadKeys)) {
      return {Kind::kChar, kKeypadKeys[key - kKeypadKeyBase].character};
    }
    for (const ScanKey& k : kScanKeys) {
      if (static_cast<uint32_t>(k.key) == key) return {Kind::kExtended, k.scan_code};
    }
    return {};
  }
  switch (key) {
    case kCtrlC:
      return {Kind::kQuit, 0};
    case kCtrlZ:
      return {Kind::kSuspend, 0};
    case '\n':
    case '\r':
      return {Kind::kChar, kEnter};
    case kDelete:
    case kBackspace:
      return {Kind::kChar, kBackspace};
    default:
      break;
  }
  if (key < 0x80) return {Kind::kChar, static_cast<uint8_t>(key)};
  uint8_t byte = 0;
  if (UnicodeToCp437(static_cast<char32_t>(key), &byte)) return {Kind::kChar, byte};
  return {};
}

KeyEvent DecodeAltChord(bool function_key, uint32_t key) {
  if (function_key || key == 0 || key >= 0x80) return {};
  for (const AltKey& k : kAltKeys) {
    for (const char* c = k.characters; *c != '\0'; ++c) {
      if (static_cast<uint8_t>(*c) == key) return {KeyEvent::Kind::kExtended, k.scan_code};
    }
  }
  if (key == ' ') return {KeyEvent::Kind::kChar, ' '};  // Alt-Space types a blank
  return {};
}

const std::vector<KeySequence>& KeypadSequences() {
  static const std::vector<KeySequence> sequences = [] {
    std::vector<KeySequence> v;
    for (size_t i = 0; i < std::size(kKeypadKeys); ++i) {
      v.push_back({kKeypadKeys[i].sequence, kKeypadKeyBase + static_cast<int>(i)});
    }
    return v;
  }();
  return sequences;
}

const std::vector<KeySequence>& CommonKeySequences() {
  static const std::vector<KeySequence> sequences(std::begin(kCommonSequences),
                                                  std::end(kCommonSequences));
  return sequences;
}

ColourScheme ChooseColourScheme(int colours, int pairs) {
  if (colours >= 16 && pairs >= 1 + 128) return ColourScheme::kSixteen;
  if (colours >= 8 && pairs >= 64) return ColourScheme::kEight;
  return ColourScheme::kMono;
}

std::vector<PairColours> PairsFor(ColourScheme scheme) {
  std::vector<PairColours> pairs;
  if (scheme == ColourScheme::kMono) return pairs;
  const int foregrounds = scheme == ColourScheme::kSixteen ? 16 : 8;
  for (int bg = 0; bg < 8; ++bg) {
    for (int fg = 0; fg < foregrounds; ++fg) {
      if (scheme == ColourScheme::kSixteen) {
        // Colours 8-15 are the bright versions of 0-7.
        pairs.push_back({SixteenPair(fg, bg), kCursesColour[fg & 7] + (fg & 8), kCursesColour[bg]});
      } else if (const int pair = EightPair(fg, bg); pair != 0) {
        pairs.push_back({pair, kCursesColour[fg], kCursesColour[bg]});
      }
    }
  }
  return pairs;
}

CellStyle StyleFor(ColourScheme scheme, uint8_t attribute) {
  const int fg = attribute & 0x0F;
  const int bg = (attribute >> 4) & 0x07;
  CellStyle style;
  style.blink = (attribute & 0x80) != 0;
  switch (scheme) {
    case ColourScheme::kSixteen:
      style.pair = SixteenPair(fg, bg);
      break;
    case ColourScheme::kEight:
      style.pair = EightPair(fg & 7, bg);
      style.bold = (fg & 8) != 0;
      break;
    case ColourScheme::kMono:
      // The monochrome adapter knows underline (foreground 1 on black),
      // reverse (black on light grey) and invisible (black on black); every
      // other pair is normal text.
      style.bold = (fg & 8) != 0;
      style.underline = (fg & 7) == 1 && bg == 0;
      style.reverse = (fg & 7) == 0 && bg == 7;
      style.invisible = (fg & 7) == 0 && bg == 0;
      break;
  }
  return style;
}

}  // namespace platform::terminal
