// Compiled music: a flat table of 4-byte phases, and its ".PLW" file.
//
// A phase is a note (Octave 1..6, Note 1..12 semitones up from C, Duration in
// time units) or, with Octave 0, a control operation of the player's small
// machine: Note holds the operation code in its low 4 bits and a register
// number in its high 4 bits, Duration the operand. Entry 0 of the table is
// never written and stays all zero; entries 1..PhaseCount hold the music in
// source order. The compiler alone writes the table, before the tick is
// linked; the player, the range editor and the export only read it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct PlimaPhase {
  uint8_t Octave;
  uint8_t Note;
  uint16_t Duration;
};
static_assert(sizeof(PlimaPhase) == 4);

/// Phase codes of control phases (Octave 0), the low 4 bits of Note.
enum PhaseCode : uint8_t {
  kPause = 0,
  kEndPlw = 1,
  kRepeat = 2,
  kEndRep = 3,
  kJmp = 4,
  kSpeed = 5,
  kMov = 6,
  kInc = 7,
  kDec = 8,
  kJz = 9,
  kJnz = 10,
};

/// Indexes 0..2000: 2001 phases, 8004 bytes.
constexpr int kPhaseTableSize = 2001;
constexpr int kMaxPhases = kPhaseTableSize - 1;

/// Allocated and zero-filled once at start-up (AllocatePhaseTable).
extern PlimaPhase* PhaseTable;
/// The number of phases compiled: 0 until a compile succeeds.
extern uint16_t PhaseCount;

/// The 15-byte header of a ".PLW" file: two length-prefixed short strings.
struct MusicFileHeaderRecord {
  uint8_t MagicLength;
  char Magic[9];
  uint8_t VersionLength;
  char Version[4];
};
static_assert(sizeof(MusicFileHeaderRecord) == 15);
extern MusicFileHeaderRecord MusicFileHeader;

/// Allocates the table from the heap and fills it with zero bytes; sets
/// PhaseCount to 0. Once, from the player's start-up.
void AllocatePhaseTable();

/// The name of the compiled file for a source name: directory part + base
/// name (up to the first dot of the file name) + ".PLW"; SONG.TXT gives
/// SONG.PLW, C:\TUNES\SONG.MUS gives C:\TUNES\SONG.PLW.
std::string MusicFileName(std::string_view source_name);

/// Saves entries 0..PhaseCount as a ".PLW" file: the 15 header bytes, then
/// 4 bytes a phase (Octave, Note, Duration low byte first), nothing else.
/// Fills MusicFileHeader first. The file is replaced atomically and takes the
/// case style of like_host_path (the source's host path). False when it could
/// not be written; no partial file is left then.
bool SaveMusicFile(std::string_view dos_name, std::string_view like_host_path);
