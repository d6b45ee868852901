// The performance as the PC-speaker sounds of DOS game engines: each plays
// one value every 1/140 s (four to a frame of 35 Hz), a tone the speaker
// holds until the next, 0 silence.
//
// The Doom lump (.lmp, format 0): a 16-bit format (0) and a 16-bit count of
// values, then one byte a value, each an index into the engine's fixed
// table of 127 tones, 24 to the octave (a microtone between each
// semitone). The engine names these lumps DP and the sound's name
// (DPPISTOL beside the digital DSPISTOL). The layout and the table: Simon
// Howard and Andrew Apted, "Doom PC speaker file format description"
// (1.0, 2007, soulsphere.org/apocrypha/pcspkr), and the Doom wiki's "PC
// speaker sound effects" page and its talk page (the table of the
// counter values, doomwiki.org/wiki/Talk:PC_speaker_sound_effects).
//
// The id and Apogee sound (.pcs): a 32-bit length, a 16-bit priority,
// `length` bytes, each value times 60 the timer's divisor (0 silence), and
// one byte 0 after them, as the sound tool of those engines wrote its PC
// speaker sounds into the AUDIOT files (ModdingWiki, "AudioT Format" and
// "Inverse Frequency Sound format", moddingwiki.shikadi.net).
//
// The WAD (.wad): a PWAD of the one lump, so that a source port loads it
// with -file: "PWAD", the lump count, the directory's offset, the lump,
// then the directory of (offset, size, 8-byte name).
//
// Each tone's end goes on the 1/140 s slot nearest its true time, counted
// from where the written sound stands (the error stays within half a slot,
// 3.571 ms); its pitch is the format's value nearest in cents.
#pragma once

#include <cstdint>
#include <string>

#include "writers/performance.h"

/// Values a second of both formats.
constexpr int kGameSoundHz = 140;
/// The most values a Doom lump holds (a 16-bit count): 468 s.
constexpr int64_t kMaxDoomLumpValues = 65535;
/// The priority of a written .pcs sound.
constexpr uint16_t kPcsPriority = 100;

/// The timer divisor of each value of the Doom lump (0: silence).
extern const uint16_t kDoomSpeakerDivisors[128];

/// The lump's bytes; error set when the sound is longer than the lump holds.
WrittenTune DoomLumpBytes(const Performance& performance);
/// The .pcs bytes.
WrittenTune PcsBytes(const Performance& performance);
/// A PWAD of the Doom lump, named DoomLumpName(performance.name).
WrittenTune DoomWadBytes(const Performance& performance);
/// "DP" and the first six letters and digits of the name, upper case
/// ("DPSOUND" for a name of none).
std::string DoomLumpName(const std::string& name);
