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
// One MIDI tick is one timer tick, 65536 / 1193182 s = 54925.4012 us. The
// division (ticks a quarter note) and the tempo (whole microseconds a
// quarter) are chosen from the tune, so that notation shows its notes as a
// musician would: the commonest time from one note's start to the next is
// a quarter note or an eighth (the one nearer 120 quarters a minute), the
// division that many ticks, the tempo the division's ticks in microseconds,
// rounded. The rounding (at most half a microsecond a quarter) is never let
// add up: where the file's time would pass the true time by more than a
// millisecond, a tempo event of the other rounding brings it back, so every
// note stays on its tick however long the tune (a reader rounds to the
// nearest tick: a millisecond is a fiftieth of one). The track's name is the
// tune's.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

/// The longest quarter note, in ticks: its microseconds fit the tempo's
/// 24 bits (16777215 / 54925.4 = 305.5).
constexpr int kMidiLongestQuarterTicks = 305;
/// General MIDI program 81, Lead 1 (square), as the zero-based number sent.
constexpr uint8_t kMidiSquareLead = 80;

/// The most a track may hold: its length is a 32-bit field.
constexpr uint64_t kMaxMidiTrackBytes = 0xFFFFFFFF;

/// The quarter note of a tune whose commonest time from a note's start to
/// the next is `commonest_ticks`: that, or twice it (an eighth), whichever
/// is nearer 120 a minute, within kMidiLongestQuarterTicks.
int MidiQuarterTicks(int64_t commonest_ticks);

/// The one track: the changes kept (a few bytes each) until the end, when
/// the division and tempo they call for are known and the file is written.
class MidiTrackWriter {
 public:
  /// Starts the track, named (a meta event) as the tune. A track is full
  /// once it comes near max_track_bytes.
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
  /// After Finish: the division chosen, ticks a quarter note.
  int quarter_ticks() const { return quarter_ticks_; }

 private:
  struct Change {
    int64_t tick;
    uint32_t divisor;
  };
  void Delta(int64_t tick);
  void Event(int64_t tick, std::string_view bytes);
  std::string name_;
  std::vector<Change> changes_;
  uint64_t max_track_bytes_;
  uint64_t bytes_ = 0;  // what the changes will take, at most
  std::string track_;   // the file, as Finish writes it
  int64_t last_tick_ = 0;
  int quarter_ticks_ = 0;
  // The tempo's two roundings and the time the file has reached.
  uint32_t tempo_ = 0, tempo_low_ = 0;
  int64_t tempo_from_tick_ = 0;
  long double tempo_from_us_ = 0;
};
