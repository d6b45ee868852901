// Code page 437, the PC's character set, as Unicode: how the terminal front
// end draws a cell and how the batch modes and the exit print text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

/// The Unicode character of a code-page-437 byte. Bytes 00h-1Fh are the PC's
/// graphic characters (01h is a smiley, 03h a heart ...), as a cell shows them.
char32_t Cp437ToUnicode(uint8_t byte);
/// A text of code-page-437 bytes as UTF-8, every byte drawn as a cell shows it.
std::string Cp437ToUtf8(std::string_view text);
/// Appends the UTF-8 bytes of one code-page-437 byte, as a cell shows it.
void AppendCp437Utf8(uint8_t byte, std::string* out);

/// The code-page-437 byte (80h-FFh) of a non-ASCII character; false when the
/// page has none. The graphic characters that the page shows for 01h-1Fh and
/// 7Fh are left out on purpose: a typed or named arrow must not become a
/// control code (U+2190 would be Esc).
bool UnicodeToCp437(char32_t c, uint8_t* byte);

/// A host name (UTF-8, as Linux file names are) as the PC's screen shows it:
/// ASCII as it is, every other character as its code-page-437 byte (é is
/// 82h) where the page has it and "?" where it has not; a byte that is no
/// UTF-8 is a "?" too. For showing only: the file is opened by its real name.
std::string ShownName(std::string_view host_name);

/// Every text of the PC's programs is a short string: a length byte and at
/// most 255 characters.
constexpr size_t kShortStringMax = 255;

// Case in the PC's texts and on a DOS disk: only the ASCII letters a..z and
// A..Z have a case; every other byte, the code page's own letters and UTF-8
// included, stays as it is and matches only itself.
constexpr char AsciiUpper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
constexpr char AsciiLower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
constexpr bool EqualFoldAscii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
  }
  return true;
}

}  // namespace platform
