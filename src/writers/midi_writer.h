// A Standard MIDI File of the speaker's tone line, written by hand: format 0,
// one track, one MIDI tick per timer tick.
//
// The speaker plays one square-wave tone at a time, 1193182 / divisor Hz.
// Each tone becomes the MIDI note whose equal-tempered pitch (A = 440 Hz =
// note 69, twelve notes an octave) lies nearest to it, on channel 1 with the
// program General MIDI 81, "Lead 1 (square)" (program number 80 on the
// wire). A note starts at the tick where its tone starts and stops at the
// tick where it stops, so a note repeated without a rest is an off and an on
// at the same tick.
//
// The timer tick lasts 65536 / 1193182 s = 54925.4012 us. A MIDI tick lasts
// tempo / division: the tempo in whole microseconds per quarter note (at most
// 16777215), the division in ticks per quarter (at most 32767). No such pair
// is exact: 65536e6 / 1193182 = 2^18 * 5^6 / (41 * 14551), so the division
// would have to be a multiple of 596591. The nearest pair within the limits
// is 172 ticks per quarter at 9447169 us per quarter (a tick of 54925.40116
// us, 1.6e-10 long: one microsecond in 74 days of music). SMPTE divisions
// (frames of 24, 25, 29.97 or 30 a second) cannot give 18.2065 ticks a second
// at all.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

constexpr uint16_t kMidiTicksPerQuarter = 172;
constexpr uint32_t kMidiMicrosecondsPerQuarter = 9447169;
/// General MIDI program 81, Lead 1 (square), as the zero-based number sent.
constexpr uint8_t kMidiSquareLead = 80;

/// The most a track may hold: its length is a 32-bit field.
constexpr uint64_t kMaxMidiTrackBytes = 0xFFFFFFFF;

/// The one track, built in memory (a few bytes a note) behind the file's
/// headers, so that the whole file is there once, never copied.
class MidiTrackWriter {
 public:
  /// Starts the track: its name (a meta event), the tempo, the program. A
  /// track is full once it comes near max_track_bytes.
  explicit MidiTrackWriter(std::string_view track_name,
                           uint64_t max_track_bytes = kMaxMidiTrackBytes);
  /// True once the track has no room left for more changes and its end: the
  /// file could not say its length. Stop there and write nothing.
  bool Full() const;
  /// The speaker changes at the tick (never before the last change):
  /// divisor 0 is silence, any other a tone of 1193182 / divisor Hz.
  void Tone(int64_t tick, uint32_t divisor);
  /// Stops a sounding note at end_tick, ends the track there and gives the
  /// whole file.
  std::string Finish(int64_t end_tick);

 private:
  void Delta(int64_t tick);
  std::string track_;  // the file: its header, the track's header, the track
  uint64_t max_track_bytes_;
  int64_t last_tick_ = 0;
  int sounding_ = -1;  // the note that sounds, -1 for none
};
