// The ".PLW" file of a compile: saved beside the source, and loaded in place
// of a compile. Its layout is the tune's (tune/phase_file.h).
#pragma once

#include <string>
#include <string_view>

#include "compiler/compile_target.h"
#include "tune/phase.h"
#include "tune/phase_file.h"

/// The name of the compiled file for a source name: directory part + base
/// name (up to the first dot of the file name) + ".PLW"; SONG.TXT gives
/// SONG.PLW, C:\TUNES\SONG.MUS gives C:\TUNES\SONG.PLW.
std::string MusicFileName(std::string_view source_name);

/// Saves entries 0..count of the table as a ".PLW" file. Fills
/// MusicFileHeader first. The file is replaced atomically and takes the case
/// style of like_host_path (the source's host path). False when it could not
/// be written; no partial file is left then.
bool SaveMusicFile(std::string_view dos_name, std::string_view like_host_path,
                   const PlimaPhase* table, uint16_t count);

/// Checks the bytes of a ".PLW" file: the header exactly as SaveMusicFile
/// writes it, and a size of 15 + 4 x (count + 1) with count at most 2000.
/// When they pass, table entries 0..count take the phases, as they are (the
/// entries above are zeroed), and *count the count; otherwise nothing
/// changes.
MusicFileProblem ParseMusicFile(std::string_view bytes, PlimaPhase* table, uint16_t* count);

/// Loads a ".PLW" file (a DOS name; "-" is standard input, already read) in
/// place of a compile into the target's table and count, with the log lines
/// of a compile: "- Opening NAME", "- Loading Phase Table.", "- Ready.", or
/// one error line ("! ERROR: ..."). True when the table holds the file's
/// phases. The text window is the whole screen again on return.
bool LoadMusicFile(std::string_view dos_name, const CompileTarget& target);
