#include "writers/midi_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/pc/speaker.h"
#include "player/player_tables.h"
#include "tune/pitch.h"

namespace {

// The player's 72 tones land on the equal-tempered notes they stand for:
// octave 3 A (439 Hz) is A = 440 Hz, MIDI note 69, so octave o note n is
// MIDI note 12 o + n + 23, from 36 (octave 1 C, 65 Hz) to 107 (octave 6 H).
TEST(MidiNoteTest, EveryToneOfThePlayerIsItsNote) {
  for (int o = 1; o <= kOctaves; ++o) {
    for (int n = 1; n <= kNotesPerOctave; ++n) {
      const uint16_t hz = FreqTable[o - 1][n - 1];
      EXPECT_EQ(MidiNoteForDivisor(platform::DivisorForHz(hz)), 12 * o + n + 23)
          << "octave " << o << " note " << n << " (" << hz << " Hz)";
    }
  }
}

TEST(MidiNoteTest, NearestPitchAndTheEnds) {
  struct Case {
    uint32_t divisor;
    int note;
  } cases[] = {
      {2712, 69},   // 439.96 Hz: A
      {2793, 68},   // 427.20 Hz: just below the middle of G sharp and A (427.47 Hz)
      {2791, 69},   // 427.51 Hz: just above it
      {1, 127},     // 1193182 Hz: above the top note, the top note
      {65535, 14},  // 18.2 Hz
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MidiNoteForDivisor(c.divisor), c.note) << c.divisor;
  }
}

// The note bounds, a semitone at a time, give every divisor the note of the
// formula as libm works it out: round(69 + 12 log2(hz / 440)), within 0..127.
TEST(MidiNoteTest, EveryDivisorAsTheFormulaGivesIt) {
  for (uint32_t divisor = 0; divisor <= (1u << 18); ++divisor) {
    const double hz = 1193182.0 / (divisor == 0 ? 1 : divisor);
    const double note = std::clamp(std::round(69.0 + 12.0 * std::log2(hz / 440.0)), 0.0, 127.0);
    ASSERT_EQ(MidiNoteForDivisor(divisor), note) << "divisor " << divisor;
  }
}

// The quarter note is the commonest span from a note's start to the next,
// or twice it, whichever is nearer 120 a minute (a quarter of 9 ticks is
// 121 a minute).
TEST(MidiWriterTest, TheQuarterNoteOfTheCommonestSpan) {
  struct Case {
    int64_t commonest;
    int quarter;
  } cases[] = {{1, 2}, {4, 8}, {5, 10}, {6, 12}, {8, 8}, {9, 9}, {16, 16}, {300, 300}, {400, 305}};
  for (const Case& c : cases) EXPECT_EQ(MidiQuarterTicks(c.commonest), c.quarter) << c.commonest;
}

// However long the tune, the file's time stays within a millisecond of the
// timer's: tempo events of the other rounding bring it back.
TEST(MidiWriterTest, TheTimeNeverDrifts) {
  MidiTrackWriter w("T");
  const uint32_t a = platform::DivisorForHz(440);
  constexpr int64_t kTicks = 18'206'500;  // about 11 days at 4 ticks a note
  for (int64_t t = 0; t < kTicks; t += 4) {
    w.Tone(t, a);
    w.Tone(t + 3, 0);
  }
  const std::string bytes = w.Finish(kTicks);
  ASSERT_EQ(w.quarter_ticks(), 8);
  // Walk the track: each tempo event, and the time of the last event.
  size_t p = 22;
  int64_t tick = 0, from_tick = 0;
  long double us = 0;
  uint32_t tempo = 0;
  int tempo_events = 0;
  long double worst = 0;
  while (p < bytes.size()) {
    uint32_t delta = 0;
    uint8_t c;
    do {
      c = static_cast<uint8_t>(bytes[p++]);
      delta = delta << 7 | (c & 0x7F);
    } while (c & 0x80);
    tick += delta;
    const auto status = static_cast<uint8_t>(bytes[p]);
    if (status == 0xFF) {
      const auto type = static_cast<uint8_t>(bytes[p + 1]);
      const auto length = static_cast<uint8_t>(bytes[p + 2]);
      if (type == 0x51) {
        us += static_cast<long double>(tick - from_tick) * tempo / 8;
        from_tick = tick;
        tempo = static_cast<uint8_t>(bytes[p + 3]) << 16 | static_cast<uint8_t>(bytes[p + 4]) << 8 |
                static_cast<uint8_t>(bytes[p + 5]);
        ++tempo_events;
      }
      p += 3 + length;
    } else {
      p += status == 0xC0 ? 2 : 3;
    }
    const long double file_us = us + static_cast<long double>(tick - from_tick) * tempo / 8;
    worst = std::max(worst, std::abs(file_us - tick * (65536e6L / 1193182)));
  }
  EXPECT_EQ(tick, kTicks);
  EXPECT_GT(tempo_events, 1);
  EXPECT_LT(worst, 1001);
}

TEST(MidiWriterTest, FileBytes) {
  MidiTrackWriter w("AB");
  const uint32_t a = platform::DivisorForHz(439);  // note 69
  w.Tone(0, a);
  w.Tone(3, 0);
  w.Tone(200, a);  // a delta of two bytes
  w.Tone(203, 0);
  w.Tone(203, a);  // the same note again at once: off, then on at the same tick
  const std::string bytes = w.Finish(210);
  const std::string track =
      std::string(
          "\x00\xFF\x03\x02"
          "AB",
          6) +
      std::string("\x00\xFF\x51\x03\x05\x07\x50", 7) +
      std::string("\x00\xFF\x58\x04\x04\x02\x18\x08", 8) + std::string("\x00\xC0\x50", 3) +
      std::string("\x00\x90\x45\x64", 4) + std::string("\x03\x80\x45\x40", 4) +
      std::string("\x81\x45\x90\x45\x64", 5) + std::string("\x03\x80\x45\x40", 4) +
      std::string("\x00\x90\x45\x64", 4) + std::string("\x07\x80\x45\x40", 4) +
      std::string("\x00\xFF\x2F\x00", 4);
  const std::string expected = std::string("MThd\x00\x00\x00\x06\x00\x00\x00\x01\x00\x06", 14) +
                               "MTrk" + std::string("\x00\x00\x00", 3) +
                               static_cast<char>(track.size()) + track;
  EXPECT_EQ(bytes, expected);
}

}  // namespace

// The track's length is a 32-bit field: the writer says it is full before a
// track could outgrow it, with room left for its end, and a full track is
// never finished into a file whose length field lies.
TEST(MidiWriterTest, ATrackIsFullBeforeItsLengthFieldOverflows) {
  constexpr uint64_t kMax = 4096 + 64;  // the room the end needs, and a little
  MidiTrackWriter w("A", kMax);
  const uint32_t a = platform::DivisorForHz(440);
  int64_t tick = 0;
  while (!w.Full() && tick < 1000) {
    w.Tone(tick, a);
    w.Tone(tick + 1, 0);
    tick += 2;
  }
  ASSERT_TRUE(w.Full()) << "never full";
  EXPECT_GT(tick, 2);  // full only once it had grown, not at its start
  const std::string bytes = w.Finish(tick + 0x30000000);  // a silence that needs a rest
  const uint32_t length = (static_cast<uint8_t>(bytes[18]) << 24) |
                          (static_cast<uint8_t>(bytes[19]) << 16) |
                          (static_cast<uint8_t>(bytes[20]) << 8) | static_cast<uint8_t>(bytes[21]);
  EXPECT_EQ(length, bytes.size() - 22);
  EXPECT_LE(length, kMax);
}
