// The ".PLW" file: the 15-byte MusicFileHeader ("PLIMAFILE", "1.10", each a
// length-prefixed short string), then entries 0..PhaseCount of PhaseTable,
// 4 bytes a phase (Octave, Note, Duration low byte first). No count, no end
// marker: a reader finds the count as (size - 15) / 4 - 1.
#pragma once

#include <string>
#include <string_view>

/// The name of the compiled file for a source name: directory part + base
/// name (up to the first dot of the file name) + ".PLW"; SONG.TXT gives
/// SONG.PLW, C:\TUNES\SONG.MUS gives C:\TUNES\SONG.PLW.
std::string MusicFileName(std::string_view source_name);

/// Saves entries 0..PhaseCount as a ".PLW" file. Fills MusicFileHeader first.
/// The file is replaced atomically and takes the case style of
/// like_host_path (the source's host path). False when it could not be
/// written; no partial file is left then.
bool SaveMusicFile(std::string_view dos_name, std::string_view like_host_path);
