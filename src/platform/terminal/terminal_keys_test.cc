/*
 * Table-driven checks of the key decoding and colour choice declared in terminal_keys.h, run
 * without a terminal: curses.h supplies constants here and no curses screen is started. The key
 * tests feed character codes and KEY_* codes to DecodeKey and DecodeAltChord and compare the whole
 * KeyEvent. The colour tests follow the path a front end takes: a scheme is chosen from the
 * terminal's counts, PairsFor lists the pairs to set up, and StyleFor must then pick a pair from
 * that list. The tests share no state, so they can run in any order.
 */
#include "platform/terminal/terminal_keys.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <utility>

#include "platform/pc/cp437.h"

#define NCURSES_NOMACROS
#include <curses.h>

namespace platform::terminal {
namespace {

using Kind = KeyEvent::Kind;

// The last rows guard a boundary. Code page 437 draws a left arrow at 1Bh and a note at 0Dh, so a
// reverse lookup that reached the low bytes would turn pasted U+2190 into Esc and U+266A into
// Enter. An expected {} is the default event, kind kNone with code 0.
TEST(DecodeKeyTest, TerminalKeysBecomePcCodes) {
  struct Case {
    const char* name;
    bool function_key;
    uint32_t key;
    KeyEvent expected;
  } cases[] = {
      {"Enter (nl)", false, 10, {Kind::kChar, 0x0D}},
      {"Enter (cr)", false, 13, {Kind::kChar, 0x0D}},
      {"keypad Enter", true, KEY_ENTER, {Kind::kChar, 0x0D}},
      {"KEY_BACKSPACE", true, KEY_BACKSPACE, {Kind::kChar, 0x08}},
      {"Backspace 127", false, 127, {Kind::kChar, 0x08}},
      {"Backspace 8", false, 8, {Kind::kChar, 0x08}},
      {"Esc", false, 27, {Kind::kChar, 0x1B}},
      {"Ctrl-Y", false, 25, {Kind::kChar, 0x19}},
      {"Ctrl-C", false, 3, {Kind::kQuit, 0}},
      {"letter", false, 'q', {Kind::kChar, 'q'}},
      {"space", false, ' ', {Kind::kChar, ' '}},
      {"Home", true, KEY_HOME, {Kind::kExtended, 0x47}},
      {"End", true, KEY_END, {Kind::kExtended, 0x4F}},
      {"keypad Home", true, KEY_A1, {Kind::kExtended, 0x47}},
      {"keypad End", true, KEY_C1, {Kind::kExtended, 0x4F}},
      {"Left", true, KEY_LEFT, {Kind::kExtended, 0x4B}},
      {"Right", true, KEY_RIGHT, {Kind::kExtended, 0x4D}},
      {"Up", true, KEY_UP, {Kind::kExtended, 0x48}},
      {"Down", true, KEY_DOWN, {Kind::kExtended, 0x50}},
      {"PgUp", true, KEY_PPAGE, {Kind::kExtended, 0x49}},
      {"PgDn", true, KEY_NPAGE, {Kind::kExtended, 0x51}},
      {"Ins", true, KEY_IC, {Kind::kExtended, 0x52}},
      {"Del", true, KEY_DC, {Kind::kExtended, 0x53}},
      {"F1", true, KEY_F(1), {Kind::kExtended, 0x3B}},
      {"F5", true, KEY_F(5), {Kind::kExtended, 0x3F}},
      {"F10", true, KEY_F(10), {Kind::kExtended, 0x44}},
      {"F11", true, KEY_F(11), {Kind::kExtended, 0x85}},
      {"F12", true, KEY_F(12), {Kind::kExtended, 0x86}},
      {"Shift-F1", true, KEY_F(13), {}},
      {"mouse", true, KEY_MOUSE, {}},
      {"resize", true, KEY_RESIZE, {Kind::kResize, 0}},
      {"e acute", false, 0xE9, {Kind::kChar, 0x82}},
      {"no-break space", false, 0xA0, {Kind::kChar, 0xFF}},
      {"full block", false, 0x2588, {Kind::kChar, 0xDB}},
      {"pasted arrow is no Esc", false, 0x2190, {}},
      {"pasted note is no Enter", false, 0x266A, {}},
      {"C1 control", false, 0x85, {}},
      {"not in the page", false, 0x4E00, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DecodeKey(c.function_key, c.key), c.expected) << c.name;
  }
}

// The table names 10 of the keypad's keys by sequence, because their numeric codes are assigned
// from the position in the key table and are not fixed by ncurses.
TEST(DecodeKeyTest, TheKeypadTypesItsLegends) {
  // Bound by sequence; each code decodes to the key's character.
  const std::map<std::string, KeyEvent> expected = {
      {"\x1bOp", {Kind::kChar, '0'}},  {"\x1bOq", {Kind::kChar, '1'}},
      {"\x1bOs", {Kind::kChar, '3'}},  {"\x1bOy", {Kind::kChar, '9'}},
      {"\x1bOM", {Kind::kChar, 0x0D}}, {"\x1bOk", {Kind::kChar, '+'}},
      {"\x1bOm", {Kind::kChar, '-'}},  {"\x1bOn", {Kind::kChar, '.'}},
      {"\x1bOj", {Kind::kChar, '*'}},  {"\x1bOo", {Kind::kChar, '/'}},
  };
  // Two sequences sharing a code would decode to the same character, so each code may enter this
  // set once.
  std::set<int> codes;
  for (const KeySequence& k : KeypadSequences()) {
    // A code at or below KEY_MAX could collide with a key ncurses names itself. The + 1 skips the
    // Esc byte, so a failure message prints as plain text such as "Op".
    EXPECT_GT(k.key, KEY_MAX) << k.sequence + 1;
    EXPECT_TRUE(codes.insert(k.key).second) << k.sequence + 1;
    if (auto it = expected.find(k.sequence); it != expected.end()) {
      EXPECT_EQ(DecodeKey(true, static_cast<uint32_t>(k.key)), it->second) << k.sequence + 1;
    }
  }
  // The keys missing from the expected table are covered by this count and by the range and
  // uniqueness checks above.
  EXPECT_EQ(KeypadSequences().size(), 18u);
  for (const auto& [sequence, event] : expected) {
    // The loop above passes over sequences it does not find in the table, so an expected key that
    // was never bound would go unnoticed there. This looks from the other side.
    bool bound = false;
    for (const KeySequence& k : KeypadSequences()) bound = bound || sequence == k.sequence;
    EXPECT_TRUE(bound) << sequence.substr(1);
  }
}

// Shifted and unshifted characters share a scan code, so q and Q both give 10h. Function keys and
// characters from 80h up have no chord and give the empty event; Space is the exception that stays
// a plain character.
TEST(DecodeKeyTest, AltChordsGiveThePcsScanCodes) {
  struct Case {
    const char* name;
    bool function_key;
    uint32_t key;
    KeyEvent expected;
  } cases[] = {
      {"Alt-q", false, 'q', {Kind::kExtended, 0x10}},
      {"Alt-Q", false, 'Q', {Kind::kExtended, 0x10}},
      {"Alt-s", false, 's', {Kind::kExtended, 0x1F}},
      {"Alt-t", false, 't', {Kind::kExtended, 0x14}},
      {"Alt-b", false, 'b', {Kind::kExtended, 0x30}},
      {"Alt-Enter", false, '\r', {Kind::kExtended, 0x1C}},
      {"Alt-1", false, '1', {Kind::kExtended, 0x78}},
      {"Alt-0", false, '0', {Kind::kExtended, 0x81}},
      {"Alt-=", false, '=', {Kind::kExtended, 0x83}},
      {"Alt-Backspace", false, 127, {Kind::kExtended, 0x0E}},
      {"Alt-Esc", false, 27, {Kind::kExtended, 0x01}},
      {"Alt-Space types a blank", false, ' ', {Kind::kChar, ' '}},
      // The scan code is looked up as the PC looks it up: Alt-F (21h) is
      // "!" there, Alt-X (2Dh) "-", as Del (53h) is "S".
      {"Alt-f", false, 'f', {Kind::kExtended, 0x21}},
      {"Alt-x", false, 'x', {Kind::kExtended, 0x2D}},
      {"Alt-Up", true, KEY_UP, {}},
      {"Alt-e acute", false, 0xE9, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DecodeAltChord(c.function_key, c.key), c.expected) << c.name;
  }
}

// A round trip through both code page tables: the byte becomes a code point and must decode back
// to itself. It fails if two bytes share a code point, or if one maps below 80h, where DecodeKey
// returns the character unchanged.
TEST(DecodeKeyTest, EveryUpperHalfCharacterTypesItsByte) {
  // The counter is an int because a uint8_t would wrap from FFh to 0 and the loop would never end.
  for (int b = 0x80; b <= 0xFF; ++b) {
    const auto byte = static_cast<uint8_t>(b);
    EXPECT_EQ(DecodeKey(false, Cp437ToUnicode(byte)), (KeyEvent{Kind::kChar, byte}))
        << "byte " << b;
  }
}

// The rows sit around the limits: kSixteen needs 16 colours and 129 pairs, kEight 8 colours and 64
// pairs. So 16 colours with 64 pairs falls back to kEight, and 8 with 63 to kMono. Negative counts
// fail both comparisons.
TEST(ColourSchemeTest, ChosenFromColoursAndPairs) {
  struct Case {
    int colours, pairs;
    ColourScheme expected;
  } cases[] = {
      {256, 32767, ColourScheme::kSixteen},  // tmux-256color, xterm-256color
      {88, 7744, ColourScheme::kSixteen},   {16, 256, ColourScheme::kSixteen},
      {16, 64, ColourScheme::kEight},  // too few pairs for 16 foregrounds
      {8, 64, ColourScheme::kEight},   // screen, tmux, linux
      {8, 63, ColourScheme::kMono},         {-1, -1, ColourScheme::kMono},  // vt100
      {0, 0, ColourScheme::kMono},          {-2, -2, ColourScheme::kMono},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ChooseColourScheme(c.colours, c.pairs), c.expected) << c.colours << "/" << c.pairs;
  }
}

// The PC's colours by name, in curses terms: an independent statement of the
// mapping, checked against the pairs that are set up.
struct Colour {
  // The base colour, 0 to 7; brightness stays separate because one scheme adds 8 to the number and
  // the other sets bold.
  int curses;
  bool bright;
};
// For example, 0Eh gives kNames[6], COLOR_YELLOW, with bright set.
Colour PcColour(int pc) {
  static const int kNames[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};
  return {kNames[pc & 7], (pc & 8) != 0};
}

// Every attribute byte must draw in its own foreground and background, through
// a pair that is set up (or pair 0, which ncurses keeps fixed).
TEST(ColourSchemeTest, EveryAttributeShowsItsColours) {
  struct Case {
    ColourScheme scheme;
    // 8 x 8 combinations less the fixed pair 0 make 63; 16 x 8 make 128.
    size_t pair_count;
    int bright_offset;  // how a bright foreground is shown: +8, or bold when 0
  } cases[] = {
      {ColourScheme::kEight, 63, 0},
      {ColourScheme::kSixteen, 128, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pair_count);
    // Seeded with pair 0 as the caller sets it up under kEight, so attribute 07h finds its colours
    // although PairsFor leaves that pair out.
    std::map<int, std::pair<int, int>> pairs = {{0, {COLOR_WHITE, COLOR_BLACK}}};
    std::set<std::pair<int, int>> colours;
    for (const PairColours& p : PairsFor(c.scheme)) {
      EXPECT_GT(p.pair, 0);
      EXPECT_LT(p.pair, 32767);
      EXPECT_TRUE(pairs.insert({p.pair, {p.fg, p.bg}}).second) << "pair " << p.pair << " twice";
      EXPECT_TRUE(colours.insert({p.fg, p.bg}).second) << "pair " << p.pair << " repeats colours";
    }
    EXPECT_EQ(PairsFor(c.scheme).size(), c.pair_count);
    // With the entry gone, an attribute that StyleFor sent to pair 0 fails the lookup below.
    if (c.scheme == ColourScheme::kSixteen) pairs.erase(0);  // the terminal's own colours
    for (int a = 0; a < 256; ++a) {
      const CellStyle style = StyleFor(c.scheme, static_cast<uint8_t>(a));
      const Colour fg = PcColour(a & 0x0F);
      const Colour bg = PcColour((a >> 4) & 7);
      auto it = pairs.find(style.pair);
      // ASSERT rather than EXPECT, since the next checks dereference the iterator. A failure here
      // ends the whole test, including the schemes still to come.
      ASSERT_NE(it, pairs.end()) << "attribute " << a << ": pair " << style.pair << " not set up";
      // Attribute 1Eh has foreground 14: curses yellow 3 plus 8 is 11 under kSixteen, while kEight
      // expects 3 and bold.
      const int want_fg = fg.curses + (fg.bright ? c.bright_offset : 0);
      EXPECT_EQ(it->second, std::make_pair(want_fg, bg.curses)) << "attribute " << a;
      EXPECT_EQ(style.bold, fg.bright && c.bright_offset == 0) << "attribute " << a;
      EXPECT_EQ(style.blink, (a & 0x80) != 0) << "attribute " << a;
    }
  }
  EXPECT_TRUE(PairsFor(ColourScheme::kMono).empty());
}

// Pair numbers worked by hand: 1Eh is foreground 14 on background 1, so kSixteen gives 1 + 16 + 14
// = 31, and kEight gives (8 + 6) ^ 7 = 9 with bold for the high bit. Fields a row does not name
// keep their defaults, so an extra underline or reverse also fails it.
TEST(ColourSchemeTest, ScreenAttributes) {
  struct Case {
    const char* name;
    ColourScheme scheme;
    uint8_t attribute;
    CellStyle expected;
  } cases[] = {
      {"07h on 8 colours is the fixed pair", ColourScheme::kEight, 0x07, {.pair = 0}},
      {"0Fh on 8 colours", ColourScheme::kEight, 0x0F, {.pair = 0, .bold = true}},
      {"1Eh on 8 colours", ColourScheme::kEight, 0x1E, {.pair = 14 ^ 7, .bold = true}},
      {"07h on 16 colours", ColourScheme::kSixteen, 0x07, {.pair = 8}},
      {"0Fh on 16 colours", ColourScheme::kSixteen, 0x0F, {.pair = 16}},
      {"1Eh on 16 colours", ColourScheme::kSixteen, 0x1E, {.pair = 31}},
      {"mono normal", ColourScheme::kMono, 0x07, {}},
      {"mono bright", ColourScheme::kMono, 0x0F, {.bold = true}},
      {"mono yellow on blue", ColourScheme::kMono, 0x1E, {.bold = true}},
      {"mono underline", ColourScheme::kMono, 0x01, {.underline = true}},
      {"mono reverse", ColourScheme::kMono, 0x70, {.reverse = true}},
      {"mono invisible", ColourScheme::kMono, 0x00, {.invisible = true}},
      {"mono blink", ColourScheme::kMono, 0x87, {.blink = true}},
  };
  for (const Case& c : cases) {
    const CellStyle s = StyleFor(c.scheme, c.attribute);
    EXPECT_EQ(s, c.expected) << c.name << ": pair " << s.pair << " bold " << s.bold;
  }
}

}  // namespace
}  // namespace platform::terminal
