#include "lsp/positions.h"

namespace lsp {

namespace {

PositionEncoding encoding = PositionEncoding::kUtf16;

// The bytes of the UTF-8 sequence that begins at line[i], and its UTF-16
// units: a malformed or cut sequence is one byte, one unit.
void Sequence(std::string_view line, size_t i, size_t* bytes, uint32_t* units) {
  const auto c = static_cast<unsigned char>(line[i]);
  size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
  if (n == 0 || i + n > line.size()) n = 1;
  for (size_t k = 1; k < n; ++k) {
    if ((static_cast<unsigned char>(line[i + k]) & 0xC0) != 0x80) {
      n = 1;
      break;
    }
  }
  *bytes = n;
  *units = n == 4 ? 2 : 1;
}

}  // namespace

void SetPositionEncoding(PositionEncoding e) { encoding = e; }
std::string_view PositionEncodingName() {
  return encoding == PositionEncoding::kUtf8 ? "utf-8" : "utf-16";
}

uint32_t CharacterOfByte(std::string_view line, size_t byte) {
  if (byte > line.size()) byte = line.size();
  if (encoding == PositionEncoding::kUtf8) return static_cast<uint32_t>(byte);
  uint32_t character = 0;
  size_t i = 0;
  while (i < byte) {
    size_t bytes;
    uint32_t units;
    Sequence(line, i, &bytes, &units);
    i += bytes;
    character += units;
  }
  return character;
}

size_t ByteOfCharacter(std::string_view line, uint32_t character) {
  if (encoding == PositionEncoding::kUtf8) return character < line.size() ? character : line.size();
  uint32_t at = 0;
  size_t i = 0;
  while (i < line.size()) {
    size_t bytes;
    uint32_t units;
    Sequence(line, i, &bytes, &units);
    if (at + units > character) break;
    at += units;
    i += bytes;
  }
  return i;
}

}  // namespace lsp
