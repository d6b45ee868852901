// The ".PLW" file's layout, the one place it is written down: the 15-byte
// MusicFileHeader ("PLIMAFILE" and "1.10", each a length-prefixed short
// string), then entries 0..count of the table, 4 bytes a phase: Octave,
// Note, then Duration low byte first, as the 8086 stored it. No count, no
// end marker: a reader finds the count as (size - 15) / 4 - 1. Pure bytes:
// the compiler saves and loads the files, the player library loads them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "tune/phase.h"

/// The header as saved.
constexpr std::string_view kMusicFileHeader(
    "\x09PLIMAFILE\x04"
    "1.10",
    15);
static_assert(kMusicFileHeader.size() == sizeof(MusicFileHeaderRecord));
constexpr size_t kPhaseRecordBytes = 4;
/// The largest ".PLW" file: the header and entries 0..2000.
constexpr size_t kMaxMusicFileBytes = kMusicFileHeader.size() + kPhaseRecordBytes * kPhaseTableSize;

/// The header of the ".PLW" file last saved or loaded.
extern MusicFileHeaderRecord MusicFileHeader;

/// The file's bytes for entries 0..count of a table (count cut to 2000).
std::string EncodeMusicFile(const PlimaPhase* table, uint16_t count);

/// Why the bytes of a ".PLW" file cannot be loaded.
enum class MusicFileProblem {
  kNone,
  kBadHeader,      // shorter than the header, or not "PLIMAFILE" "1.10" as saved
  kBadSize,        // (size - 15) is no multiple of 4, or entry 0 is missing
  kTooManyPhases,  // more than 2000 phases after entry 0
};

/// The header and the size of a file of size bytes whose first bytes are
/// head: the header exactly as saved, and a size of 15 + 4 x (count + 1) with
/// count at most 2000.
MusicFileProblem CheckMusicFile(std::string_view head, size_t size);

/// The phase of a 4-byte record.
inline PlimaPhase DecodePhase(const uint8_t* record) {
  return PlimaPhase{record[0], record[1], static_cast<uint16_t>(record[2] | record[3] << 8)};
}
