// The ready DOS player: the exported program (writers/pascal_writer.h) compiled once,
// at build time, with its tune in a data block of its own, so that a DOS
// program of a tune is made without a compiler by filling the block in.
//
// The block (DosPlayerProgramText writes its declaration; the compiler puts it
// into the program's initialised data, where it lies in the .EXE file as it
// lies in memory) is, in the 8086's byte order:
//   the mark kDosPlayerMark, 16 bytes, found once in the whole file;
//   the room for the text and for the phases, a word each;
//   the phase count and the text's length, a word each;
//   the text, the room's bytes (code page 437): the program's first line;
//   the phases 0 .. room + 1, 4 bytes each: Octave, Note, Duration (a word).
// Filling changes the count, the text and the phases, nothing else: the MZ
// header's checksum is one DOS never reads, and the compiler leaves it 0.
//
// The filling is a pure function of its inputs, bytes in and bytes out, with
// no file, clock or other call to the host, so that any host (a browser's
// among them) can make the same program from the same player.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "tune/phase.h"

/// The block's first 16 bytes.
inline constexpr std::string_view kDosPlayerMark = "DEZAZUR:TUNE:BLK";
/// The room the player's block has for the first line, in characters.
inline constexpr int kDosPlayerTextRoom = 1024;
/// The room it has for phases: a whole table.
inline constexpr int kDosPlayerPhaseRoom = kMaxPhases;
/// The name the player's source names itself by in its banner.
inline constexpr std::string_view kDosPlayerName = "the ready DOS player";
/// The player's file name, where the build and the install put it.
inline constexpr std::string_view kDosPlayerFile = "player.exe";

/// The player `stub` with the tune in its block: `table` entries 1..`count`
/// (entry 0 and the end phase after the last are the block's own, zero and
/// code 1) and `text`, the program's first line. True with the program's
/// bytes in *exe; false, *exe untouched, with *why saying why: no block or
/// more than one in the stub, a block that does not fit the file, a count
/// above the block's room or a text longer than its room.
bool FillDosPlayer(std::string_view stub, const PlimaPhase* table, int count, std::string_view text,
                   std::string* exe, std::string* why);
