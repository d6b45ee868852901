// The banner that opens an export (the .PAS program, the C header): the
// source's name and the program that compiled it, boxed in the comments of
// the export's language.
#pragma once

#include <string>
#include <string_view>
#include <vector>

/// The banner's eight lines, each 77 characters of code page 437: `open`
/// (two characters), 73 characters, `close` (two characters). `name` goes in
/// as the screen shows it, a control character as '?', and never closes the
/// comment early: a space parts its `close`.
std::vector<std::string> ExportBanner(std::string_view open, std::string_view close,
                                      std::string_view name);
