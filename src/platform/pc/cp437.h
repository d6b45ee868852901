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

}  // namespace platform
