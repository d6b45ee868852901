// A tune read from another format, before it becomes a ".MUS" source: notes
// on the timer tick's time line, each a MIDI note number from its start tick
// to its end tick, possibly several at once (the chords of a MIDI voice).
//
// Every reader turns its own time (MIDI ticks through the tempo map, a
// ringtone's beats, BASIC's tempo and lengths) into absolute seconds and
// rounds each start and each end on its own to the nearest timer tick, so
// the rounding error stays below half a tick wherever the note lies in the
// tune: it never adds up. The timer ticks 1193182 / 65536 = 18.2065 times a
// second.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

/// One note on the tick line: it sounds on ticks start .. end - 1.
struct MelodyNote {
  int64_t start;
  int64_t end;
  int pitch;  // MIDI note number: A 440 Hz = 69
};

struct Melody {
  std::vector<MelodyNote> notes;
  int64_t end = 0;  // the tune's last tick + 1: a silence after its last note
  // The ticks where the source's tempo changes, in order (a MIDI file's
  // tempo events, an ABC tune's Q:, PLAY's T): the speed may change there.
  std::vector<int64_t> tempo_ticks = {};
};

/// Where a text source went wrong: its line and column (1-based bytes).
struct SourceError {
  uint32_t line = 0;
  uint32_t column = 0;
  std::string text;
};

/// What a reader gives: the melody, or the error that stopped it, and what it
/// left out or guessed on the way.
struct MelodyRead {
  Melody melody;
  SourceError error;                  // text empty: the melody was read
  std::vector<std::string> warnings;  // what was left out or guessed
  std::vector<std::string> notes;     // what it did that was asked for
  std::vector<std::string> header;    // what the source is, for the listing's comments
  bool ok() const { return error.text.empty(); }
};

/// The nearest timer tick to a time of num / den seconds (den > 0, num >= 0);
/// a half tick rounds up.
int64_t TickNearest(__int128 num, __int128 den);
/// The same for a time in seconds.
int64_t TickNearestSeconds(long double seconds);
/// The first tick that begins at or after the time in seconds.
int64_t FirstTickFrom(double seconds);
/// The seconds at which a tick begins.
double SecondsOfTick(int64_t tick);

/// A reader's position in a text: line and column of byte `offset`.
SourceError ErrorAt(std::string_view text, size_t offset, std::string what);
