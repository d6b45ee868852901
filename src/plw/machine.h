// The machine under the player library: the player's start, its phase table
// filled from a program's memory or file, and the clock and sound device
// that run while the player is linked.
//
// The C entry points (plw.cc) check their arguments and serialise the calls;
// what is here runs one call at a time. It lives apart from them because the
// C names of plw.h and the player's own C++ names are the same words.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace plw {

/// The player's start, once before anything else: unlinked, stopped, an
/// empty phase table. It has no screen: it shows nothing.
void StartPlayerOnce();

/// The ".PLW" file's header as saved, and the largest file (the header and
/// entries 0..2000): the player's file layout (player/phase_file.h).
std::string_view MusicFileHeaderBytes();
size_t LargestMusicFile();

/// Takes entries 1..count of the 4-byte records at phases (record 0 is
/// entry 0, skipped) into the phase table, and entry count + 1 too when
/// with_end and it fits; the rest of the table becomes zero. Then the tune
/// is count phases, the registers are cleared and the player is reset.
/// count is at most 2000.
void LoadPhases(uint16_t count, const uint8_t* records, bool with_end);

/// Links: the tick handler installed, then (when not yet running) the sound
/// device opened and the real-time tick started. Returns false when no sound
/// device plays: *why_not says why (the tune then plays silently).
bool Link(std::string* why_not);
/// Unlinks, then stops the tick and closes the sound device.
void Unlink();

/// What the exit hook does: stop, unlink, silence, close.
void ShutDown();

struct Snapshot {
  bool playing = false;
  bool linked = false;
  uint8_t speed = 0;
  uint16_t position = 0, begin = 0, end = 0;
  uint16_t count = 0;  // PhaseCount
};
Snapshot Status();

// The player's controls, as they stand.
void Play(bool on);
void SetSpeed(uint8_t speed);
void Reset();
void Restart();

}  // namespace plw
