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

// The timer tick is 65536 / 1193182 s; a MIDI tick is tempo / division us.
TEST(MidiWriterTest, ATickIsTheTimerTickToWithinAPartInABillion) {
  const double timer_tick_us = 65536e6 / 1193182;
  const double midi_tick_us =
      static_cast<double>(kMidiMicrosecondsPerQuarter) / kMidiTicksPerQuarter;
  EXPECT_NEAR(midi_tick_us / timer_tick_us, 1.0, 1e-9);
  EXPECT_LE(kMidiMicrosecondsPerQuarter, 0xFFFFFFu);
  EXPECT_LE(kMidiTicksPerQuarter, 0x7FFF);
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
      std::string("\x00\xFF\x51\x03\x90\x27\x01", 7) + std::string("\x00\xC0\x50", 3) +
      std::string("\x00\x90\x45\x64", 4) + std::string("\x03\x80\x45\x40", 4) +
      std::string("\x81\x45\x90\x45\x64", 5) + std::string("\x03\x80\x45\x40", 4) +
      std::string("\x00\x90\x45\x64", 4) + std::string("\x07\x80\x45\x40", 4) +
      std::string("\x00\xFF\x2F\x00", 4);
  const std::string expected = std::string("MThd\x00\x00\x00\x06\x00\x00\x00\x01\x00\xAC", 14) +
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
