// Text helpers: case, blanks, fixed-width fields, text <-> number, the
// extension of a path and the existence of a file.
//
// Texts are the PC's short strings: at most 255 bytes of code page 437, held
// here in std::string. A blank is the character 20h only; tabs and other
// control characters are not blanks. Numbers are signed 32-bit. No helper
// reports an error: each maps a failure to a neutral value (0, false, "").
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/pc/cp437.h"

/// Short strings hold at most 255 characters; longer values are cut.
using platform::kShortStringMax;

/// The text with "a".."z" upper-cased; every other byte unchanged.
std::string UpperStr(std::string_view text);
/// count copies of c.
std::string CharStr(char c, int count);
/// count blanks.
std::string SpaceStr(int count);
/// Exactly count characters: the text cut, or padded with blanks.
std::string PadStr(std::string_view text, int count);
/// The value right-aligned in a 20-character field, of which the last width
/// characters are returned (all 20 for a width above 20, none for 0): a value
/// wider than the width loses its leading digits and its sign.
std::string NumStr(int32_t value, int width);
/// The value of a whole number: leading blanks, an optional sign, then decimal
/// digits (magnitude at most 2^31 - 1) or "$" and hexadecimal digits (at most
/// 32 significant bits, taken as two's complement), and nothing after. Any
/// other text gives 0.
int32_t StrToNum(std::string_view text);
/// Without its leading blanks (a text of only blanks keeps one), cut to 100.
std::string TrimLeft(std::string_view text);
/// Without its trailing blanks.
std::string TrimRight(std::string_view text);
/// TrimRight, then TrimLeft: no blanks at either end, cut to 100.
std::string TrimBoth(std::string_view text);
/// A word or number as a message quotes it, however long it was given (a
/// 10,000-digit number): cut to its first 30 characters and "...".
std::string CutForMessage(std::string_view word);
/// True for the empty text and for a text of blanks only.
bool IsBlank(std::string_view text);
/// The extension of the path's file name, from its last dot, cut to 4
/// characters ("" when the name has no dot).
std::string ExtOf(std::string_view path);
/// True when a directory search for the path (attributes read-only, hidden,
/// archive) finds an entry; wildcards are honoured.
bool FileExists(std::string_view path);
