// The phase record: compiled music is a flat table of 4-byte phases.
//
// A phase is a note (Octave 1..6, Note 1..12 semitones up from C, Duration in
// time units) or, with Octave 0, a control operation of the player's small
// machine: Note holds the operation code in its low 4 bits and a register
// number in its high 4 bits, Duration the operand (the accessors below).
// Entries 1..count of a table hold the music in source order. Entry 0 is no
// part of it: a compile leaves it all zero, a loaded ".PLW" file or a
// program's data gives it as they hold it (the lister warns of one that is
// not zero). A compile writes a table, the player plays one
// (player/phase_table.h), the writers read one; a ".PLW" file holds entries
// 0..count after its 15-byte header (tune/phase_file.h).
#pragma once

#include <cstdint>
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

/// The encoded fields of a phase, read and written only through these.
/// A note phase: Octave 1..6, Note the semitone, Duration the length.
constexpr bool IsNotePhase(const PlimaPhase& p) { return p.Octave != 0; }
/// A control phase's operation code (meaningful for Octave 0 only).
constexpr uint8_t CodeOf(const PlimaPhase& p) { return p.Note & 0x0F; }
/// A control phase's register number, 0 for none, 1..15.
constexpr uint8_t RegisterOf(const PlimaPhase& p) { return p.Note >> 4; }
/// A control phase's operand: a count, a label's phase, a speed, a value.
constexpr uint16_t OperandOf(const PlimaPhase& p) { return p.Duration; }
/// True for a control phase with that code, whatever its register.
constexpr bool IsControl(const PlimaPhase& p, PhaseCode code) {
  return p.Octave == 0 && CodeOf(p) == code;
}
/// The control phase of a code, a register (0: none) and an operand.
constexpr PlimaPhase ControlPhase(PhaseCode code, uint8_t reg, uint16_t operand) {
  return PlimaPhase{0, static_cast<uint8_t>(reg << 4 | code), operand};
}

/// Speeds: the number of timer ticks one unit of a phase's Duration lasts;
/// the smaller number is the faster speed. A SPEED phase's operand.
constexpr uint8_t HYPERFAST = 1;
constexpr uint8_t FAST = 2;
constexpr uint8_t NORMAL = 3;
constexpr uint8_t SLOW = 4;
constexpr uint8_t SLOWEST = 5;
constexpr uint8_t HYPERSLOW = 6;
constexpr int kSpeedCount = 6;

/// The speeds' names, as the source language writes them and the status
/// window shows them: the name of speed s is kSpeedNames[s - HYPERFAST].
constexpr std::string_view kSpeedNames[kSpeedCount] = {"HYPERFAST", "FAST",    "NORMAL",
                                                       "SLOW",      "SLOWEST", "HYPERSLOW"};

/// Indexes 0..2000: 2001 phases, 8004 bytes.
constexpr int kPhaseTableSize = 2001;
constexpr int kMaxPhases = kPhaseTableSize - 1;

/// The 15-byte header of a ".PLW" file: two length-prefixed short strings.
struct MusicFileHeaderRecord {
  uint8_t MagicLength;
  char Magic[9];
  uint8_t VersionLength;
  char Version[4];
};
static_assert(sizeof(MusicFileHeaderRecord) == 15);
