#include "lsp/positions.h"

#include <gtest/gtest.h>

namespace {

// "a", "é" (2 bytes), "€" (3 bytes), "𝄞" (4 bytes, two UTF-16 units), "b".
const std::string_view kLine =
    "a\xc3\xa9\xe2\x82\xac\xf0\x9d\x84\x9e"
    "b";

TEST(PositionsTest, BytesAndUtf16Units) {
  lsp::SetPositionEncoding(lsp::PositionEncoding::kUtf16);
  struct Case {
    size_t byte;
    uint32_t character;
  };
  const Case cases[] = {{0, 0}, {1, 1}, {3, 2}, {6, 3}, {10, 5}, {11, 6}, {99, 6}};
  for (const Case& c : cases) {
    EXPECT_EQ(lsp::CharacterOfByte(kLine, c.byte), c.character) << c.byte;
    if (c.byte <= kLine.size()) {
      EXPECT_EQ(lsp::ByteOfCharacter(kLine, c.character), c.byte) << c.byte;
    }
  }
  // Inside a surrogate pair: the character's first byte. Past the end: the end.
  EXPECT_EQ(lsp::ByteOfCharacter(kLine, 4), 6u);
  EXPECT_EQ(lsp::ByteOfCharacter(kLine, 50), kLine.size());
  // A byte that is no UTF-8 counts one unit.
  EXPECT_EQ(lsp::CharacterOfByte("\xff\xfe"
                                 "a",
                                 3),
            3u);
}

TEST(PositionsTest, Utf8IsBytes) {
  lsp::SetPositionEncoding(lsp::PositionEncoding::kUtf8);
  EXPECT_EQ(lsp::CharacterOfByte(kLine, 6), 6u);
  EXPECT_EQ(lsp::ByteOfCharacter(kLine, 7), 7u);
  EXPECT_EQ(lsp::ByteOfCharacter(kLine, 70), kLine.size());
  EXPECT_EQ(lsp::PositionEncodingName(), "utf-8");
  lsp::SetPositionEncoding(lsp::PositionEncoding::kUtf16);
}

}  // namespace
