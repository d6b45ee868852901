// The program's identification texts, the identification block, the closing
// reminder and the orderly end.
//
// The CreditsRecord holds nine texts with their maximum lengths; every
// assignment cuts a longer value without notice. The toolkit sets defaults at
// its start; the program overwrites six of them once.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

/// The toolkit's line-end characters.
constexpr char CR = '\x0D';
constexpr char LF = '\x0A';

void SetProgVersion(std::string_view text);  // at most 20 characters
void SetProgDate(std::string_view text);     // 20
void SetProgName(std::string_view text);     // 8
void SetProgTitle(std::string_view text);    // 70
void SetProgEdition(std::string_view text);  // 20
void SetProgYear(std::string_view text);     // 4

const std::string& GetProgVersion();
const std::string& GetProgName();
const std::string& GetProgTitle();

/// Clears the window and writes the identification block on rows 1 to 5; the
/// cursor ends at the start of row 6.
void ShowCredits();
/// Writes the closing reminder and ends the process with the code.
[[noreturn]] void ExitProgram(uint8_t code);
/// Waits for one key and discards it (of an extended key, only its 0).
void WaitKey();

/// The credit half of the toolkit's start: the default texts.
void InitCredits();
