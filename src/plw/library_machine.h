// The machine under the player library: the player's start, its phase table
// filled from a program's memory or file, and the clock and sound device
// that run while the player is linked.
//
// The C entry points (plw.cc) check their arguments and serialise the calls;
// what is here runs one call at a time, except RequestStop, which any thread
// (a signal handler too) may make at any time. It lives apart from them
// because the C names of plw.h and the player's own C++ names are the same
// words.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace plw {

/// The player's start, once before anything else: unlinked, stopped, an
/// empty phase table. It has no screen: it shows nothing.
void StartPlayerOnce();

/// The largest ".PLW" file (the header and entries 0..2000): the player's
/// file layout (tune/phase_file.h).
size_t LargestMusicFile();

/// Why the bytes of a ".PLW" image were not loaded.
enum class ImageProblem {
  kNone,
  kNotPlw,    // they do not start with the header as saved
  kTooLong,   // more than 2000 phases after entry 0
  kCutShort,  // the header or entry 0 cut, or no whole number of phases
};
/// Checks the bytes by the player's file layout and loads them as
/// LoadPhases does (no end entry taken); whole says that they are all the
/// image's bytes. A beginning of the header counts as cut short, an image
/// that is not whole as too long.
ImageProblem LoadMusicImage(std::string_view bytes, bool whole);

/// Takes entries 1..count of the 4-byte records at phases (record 0 is
/// entry 0, skipped) into the phase table, and entry count + 1 too when
/// with_end and it fits; the rest of the table becomes zero. Then the tune
/// is count phases, the registers are cleared, the player is reset and the
/// tune's length is found. count is at most 2000.
void LoadPhases(uint16_t count, const uint8_t* records, bool with_end);

/// Links: the tick handler installed, then (when not yet running) the sound
/// device opened and the real-time tick started, their threads with every
/// signal blocked. Returns false when no sound device plays: *why_not says
/// why (the tune then plays silently).
bool Link(std::string* why_not);
/// Unlinks, then stops the tick and closes the sound device.
void Unlink();

/// What the exit hook does: stop, unlink, silence, close.
void ShutDown();
/// The phase table freed, once the machine is shut down: the library is
/// unloaded.
void FreeAll();

/// Around fork(): the prepare step holds the gate, the parent's and the
/// child's release it; the child's also forgets a machine that runs (its
/// threads and device are the parent's): unlinked and stopped, with nothing
/// touched. Returns true in a child when the parent's machine ran.
void ForkPrepare();
void ForkParent();
bool ForkChild();

struct Snapshot {
  bool playing = false;
  bool linked = false;
  bool ended = false;    // stopped by the end phase
  bool has_end = false;  // the tune reaches its end phase
  uint8_t speed = 0;
  uint16_t position = 0, begin = 0, end = 0;
  uint16_t count = 0;   // PhaseCount
  uint32_t length = 0;  // ticks from a reset to the end phase
  uint32_t played = 0;  // ticks played since the load, reset or restart
};
Snapshot Status();

/// Asks the player to stop: lock-free, for any thread and for signal
/// handlers. The next tick, or the next ApplyStopRequest, stops it.
void RequestStop();
/// Carries out a stop that was asked for.
void ApplyStopRequest();

// The player's controls, as they stand.
void Play(bool on);
void SetSpeed(uint8_t speed);
void SetRange(uint16_t begin, uint16_t end);
void Reset();
void Restart();

}  // namespace plw
