// Positions in a document as the protocol counts them: a line (0-based) and
// a character offset in that line, in the units the client and the server
// agreed on at initialize: UTF-16 code units (the protocol's default) or
// bytes of UTF-8. The compiler counts bytes (a diagnostic's column is the
// byte of the line, 1-based), so every position crosses here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace lsp {

enum class PositionEncoding { kUtf16, kUtf8 };

/// The units of every position from now on (initialize sets it).
void SetPositionEncoding(PositionEncoding encoding);
/// The protocol's name of the encoding: "utf-16" or "utf-8".
std::string_view PositionEncodingName();

/// The character offset of byte `byte` of the line (a byte past the end
/// counts as the end). A byte that is not valid UTF-8 counts as one unit.
uint32_t CharacterOfByte(std::string_view line, size_t byte);
/// The byte of character offset `character` in the line; past the end, the
/// line's length; inside a character, its first byte.
size_t ByteOfCharacter(std::string_view line, uint32_t character);

}  // namespace lsp
