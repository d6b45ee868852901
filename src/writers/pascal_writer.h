// The ".PAS" example program: the compiled music as a typed constant array of
// PlimaPhase records inside a small, complete Turbo Pascal program that plays
// it through the player unit PLW until a key is pressed. A programmer takes
// the tune from it into a program of their own. Its texts take rows 1, 3
// and 5 of the screen, clear of the unit's cells on rows 2 and 4, and it
// reads the key that ends it, so that the key does not reach DOS.
//
// The file is code page 437 with CR LF line ends, written beside the source
// under the source's base name with ".PAS". The whole text is built in memory
// (about 100 KB for the full 2000 phases) and replaces the file in one go
// through a temporary file, so a failed write leaves any old file whole. A
// Linux file name may hold any byte, so the source name is escaped where it
// lands in Pascal text: in the banner comment "*)" becomes "* )", in the
// string literal an apostrophe is doubled, and in both control characters
// (00h-1Fh) become "?". The writer only reads PhaseTable and PhaseCount, which
// nothing changes after the compile, so it may run while the tune plays.
#pragma once

#include <string>

/// The ".PAS" name of a source name: its directory part and base name (up to
/// the first dot of the file name) + ".PAS". C:\TUNES\SONG.MUS gives
/// C:\TUNES\SONG.PAS; A:\X.Y\TUNE gives A:\X.Y\TUNE.PAS.
std::string PascalFileName(const std::string& Name);

/// The program's first line for the source name: "Playing " + Name as the
/// screen shows it (ShownName, code page 437), a control character as '?',
/// + ".......".
std::string PascalPlayingLine(const std::string& Name);

/// The whole program text for the source name: the banner with Name (in
/// code page 437, as the screen shows it: ShownName) and the
/// program's identification texts, IMLen = PhaseCount, IMData with entry 0,
/// PhaseTable entries 1..PhaseCount and the end entry, and the program body.
std::string PascalProgramText(const std::string& Name);

/// The source of the ready DOS player (dos_exe_image.h): the program of
/// PascalProgramText, its texts and its body, with the tune in the block
/// Tune, empty, in the place of IMLen, IMData and the first line's literal.
/// Built once with the DOS toolchain; dezazur --exe fills the block in.
std::string DosPlayerProgramText();

/// Writes PascalProgramText(Name) to `output` (a DOS or host path; empty:
/// PascalFileName(Name), beside the source), replacing an existing file; true
/// when the file now holds it. On failure nothing is
/// written and one line goes to the log window of the console screen (or to
/// the batch log): "! ERROR: Cannot write File " + the ".PAS" name, or
/// "! ERROR: File " + the ".PAS" name + " would overwrite its own source".
/// The text window, cursor and attribute are as before afterwards. A tune
/// from standard input ("-") is named STDIN: STDIN.PAS in the current folder.
/// `say_saving`: first "* Saving " + the ".PAS" name, as the compile says it
/// of the ".PLW" (the console's S, which would show nothing otherwise).
bool WritePascalProgram(const std::string& Name, const std::string& output = "",
                        bool say_saving = false);
