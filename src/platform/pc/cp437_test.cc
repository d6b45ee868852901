#include "platform/pc/cp437.h"

#include <gtest/gtest.h>

#include <set>

namespace platform {
namespace {

TEST(Cp437Test, KnownCharacters) {
  struct Case {
    uint8_t byte;
    char32_t unicode;
  } cases[] = {
      {0x00, U' '},       // a blank cell
      {0x01, U'\u263A'},  // smiley, not a control code
      {0x03, U'\u2665'},  // heart
      {0x0D, U'\u266A'},  // eighth note
      {0x1B, U'\u2190'},  // left arrow
      {0x20, U' '},       // space
      {0x41, U'A'},       // ASCII as it is
      {0x7E, U'~'},       // tilde
      {0x7F, U'\u2302'},  // house
      {0x80, U'\u00C7'},  // C cedilla
      {0x9E, U'\u20A7'},  // peseta
      {0xB1, U'\u2592'},  // medium shade
      {0xB3, U'\u2502'},  // single vertical
      {0xC4, U'\u2500'},  // single horizontal
      {0xC9, U'\u2554'},  // double top-left corner
      {0xCD, U'\u2550'},  // double horizontal
      {0xDA, U'\u250C'},  // single top-left corner
      {0xDB, U'\u2588'},  // full block
      {0xE1, U'\u00DF'},  // sharp s, also the Greek beta
      {0xE6, U'\u00B5'},  // micro sign
      {0xFE, U'\u25A0'},  // black square
      {0xFF, U'\u00A0'},  // no-break space
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Cp437ToUnicode(c.byte), c.unicode) << "byte " << std::hex << int{c.byte};
  }
}

// A control code point sent to the terminal would move its cursor or change
// its state instead of drawing a cell; a repeated one is a typo in the table.
TEST(Cp437Test, EveryByteIsAPrintableCharacterOfItsOwn) {
  std::set<char32_t> seen;
  for (int b = 0; b < 256; ++b) {
    const char32_t u = Cp437ToUnicode(static_cast<uint8_t>(b));
    EXPECT_FALSE(u < 0x20 || (u >= 0x7F && u < 0xA0)) << "byte " << b << " is a control code";
    if (b != 0x00) {
      EXPECT_TRUE(seen.insert(u).second) << "byte " << b << " repeats";
    }
  }
}

TEST(Cp437Test, Utf8) {
  struct Case {
    std::string_view cp437;
    std::string utf8;
  } cases[] = {
      {"", ""},
      {"PLAY 12", "PLAY 12"},
      {"\xC9\xCD\xBB", "\u2554\u2550\u2557"},  // three-byte sequences
      {"\xE1\x82", "\u00DF\u00E9"},            // two-byte sequences
      {std::string_view("a\0b", 3), "a b"},    // a zero byte is a blank cell
      {"\x01\x7F", "\u263A\u2302"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Cp437ToUtf8(c.cp437), c.utf8) << testing::PrintToString(std::string(c.cp437));
  }
}

}  // namespace
}  // namespace platform
