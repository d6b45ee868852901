#include "writers/game_sound_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "writers/text_formats.h"

namespace {

constexpr double kPitHz = 1193182;
constexpr double kSlotMs = 1000.0 / 140;

// A performance of (hz, ticks) back to back from tick 0.
Performance Tones(std::string name, const std::vector<std::pair<uint16_t, int64_t>>& tones) {
  Performance p{std::move(name), {}};
  int64_t at = 0;
  for (const auto& [hz, ticks] : tones) {
    p.tones.push_back({at, ticks, hz});
    at += ticks;
  }
  return p;
}

std::string Bytes(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s.push_back(static_cast<char>(b));
  return s;
}
std::string Repeat(int n, int byte) {
  return std::string(static_cast<size_t>(n), static_cast<char>(byte));
}

uint32_t Le(const std::string& s, size_t at, int bytes) {
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i)
    v = v << 8 | static_cast<uint8_t>(s.at(at + static_cast<size_t>(i)));
  return v;
}

// The readers: the sound as the frequency of each 1/140 s slot (0 silence).
std::vector<double> ReadLump(const std::string& lump) {
  EXPECT_GE(lump.size(), 4u);
  EXPECT_EQ(Le(lump, 0, 2), 0u) << "format 0";
  const uint32_t n = Le(lump, 2, 2);
  EXPECT_EQ(lump.size(), 4u + n);
  std::vector<double> hz;
  for (uint32_t i = 0; i < n; ++i) {
    const uint8_t v = static_cast<uint8_t>(lump[4 + i]);
    EXPECT_LT(v, 128) << "slot " << i;
    hz.push_back(v == 0 ? 0 : kPitHz / kDoomSpeakerDivisors[v & 127]);
  }
  return hz;
}
std::vector<double> ReadPcs(const std::string& pcs) {
  const uint32_t n = Le(pcs, 0, 4);
  EXPECT_EQ(Le(pcs, 4, 2), kPcsPriority);
  EXPECT_EQ(pcs.size(), 6u + n + 1);
  EXPECT_EQ(pcs.back(), '\0') << "the terminator";
  std::vector<double> hz;
  for (uint32_t i = 0; i < n; ++i) {
    const uint8_t v = static_cast<uint8_t>(pcs[6 + i]);
    hz.push_back(v == 0 ? 0 : kPitHz / (60.0 * v));
  }
  return hz;
}
// A PWAD's lumps by name.
std::vector<std::pair<std::string, std::string>> ReadWad(const std::string& wad) {
  EXPECT_EQ(wad.substr(0, 4), "PWAD");
  const uint32_t count = Le(wad, 4, 4), dir = Le(wad, 8, 4);
  EXPECT_EQ(wad.size(), dir + 16 * count);
  std::vector<std::pair<std::string, std::string>> lumps;
  for (uint32_t i = 0; i < count; ++i) {
    const size_t e = dir + 16 * i;
    std::string name = wad.substr(e + 8, 8);
    name.resize(name.find('\0') == std::string::npos ? 8 : name.find('\0'));
    lumps.push_back({name, wad.substr(Le(wad, e, 4), Le(wad, e + 4, 4))});
  }
  return lumps;
}

// A tiny sound: ticks end at 7.69, 15.38 and 30.76 slots, so 8, 7 and 16
// values. 439 Hz is Doom's value 33 (divisor 2711), 1756 Hz its 81 (677);
// in .pcs 45 (2700) and 11 (660).
TEST(GameSounds, WriteATinyTuneByteForByte) {
  const Performance p = Tones("Zap!", {{439, 1}, {0, 1}, {1756, 2}});
  const std::string lump = Bytes({0, 0, 31, 0}) + Repeat(8, 33) + Repeat(7, 0) + Repeat(16, 81);
  const struct {
    TextFormat format;
    std::string bytes;
  } cases[] = {
      {TextFormat::kLmp, lump},
      {TextFormat::kPcs,
       Bytes({31, 0, 0, 0, 100, 0}) + Repeat(8, 45) + Repeat(7, 0) + Repeat(16, 11) + Bytes({0})},
      {TextFormat::kWad, "PWAD" + Bytes({1, 0, 0, 0, 47, 0, 0, 0}) + lump +
                             Bytes({12, 0, 0, 0, 35, 0, 0, 0}) + "DPZAP" + Bytes({0, 0, 0})},
  };
  for (const auto& c : cases) {
    const WrittenTune t = WriteTextFormat(c.format, p);
    EXPECT_EQ(t.error, "");
    EXPECT_EQ(t.text, c.bytes) << static_cast<int>(c.format);
    // The worst end is tick 2's: 15 slots are 107.143 ms, the ticks 109.850.
    EXPECT_NEAR(t.max_error_ms, 2 * 65536000.0 / kPitHz - 15 * kSlotMs, 1e-9);
    EXPECT_EQ(t.timing, "140 Hz");
  }
  EXPECT_NEAR(DoomLumpBytes(p).max_pitch_error_cents, 1200 * std::log2(1193182.0 / 677 / 1756),
              1e-9);
  EXPECT_NEAR(PcsBytes(p).max_pitch_error_cents, 1200 * std::log2(1193182.0 / 660 / 1756), 1e-9);

  const Performance empty = Tones("E", {});
  EXPECT_EQ(DoomLumpBytes(empty).text, Bytes({0, 0, 0, 0}));
  EXPECT_EQ(PcsBytes(empty).text, Bytes({0, 0, 0, 0, 100, 0, 0}));
}

// Every slot read back is the tone sounding at its middle, within the
// reported errors: its pitch within the pitch error, a slot nearer a tone's
// boundary than the timing error may hold either side's.
void ExpectSlotsFollow(const Performance& p, const std::vector<double>& slots,
                       const WrittenTune& t) {
  EXPECT_LE(t.max_error_ms, kSlotMs / 2 + 1e-9);
  const PerformedTone& last = p.tones.back();
  EXPECT_NEAR(static_cast<double>(slots.size()) * kSlotMs,
              static_cast<double>(last.start + last.ticks) * kTickMs, t.max_error_ms + 1e-9);
  size_t tone = 0;
  for (size_t k = 0; k < slots.size(); ++k) {
    const double mid = (static_cast<double>(k) + 0.5) * kSlotMs;
    while (tone + 1 < p.tones.size() &&
           static_cast<double>(p.tones[tone + 1].start) * kTickMs <= mid) {
      ++tone;
    }
    const PerformedTone& at = p.tones[tone];
    const double from = static_cast<double>(at.start) * kTickMs;
    const double to = static_cast<double>(at.start + at.ticks) * kTickMs;
    if (mid - from < t.max_error_ms || to - mid < t.max_error_ms) continue;
    if (at.hz == 0) {
      EXPECT_EQ(slots[k], 0) << "slot " << k;
    } else {
      ASSERT_GT(slots[k], 0) << "slot " << k;
      EXPECT_LE(std::abs(1200 * std::log2(slots[k] / at.hz)), t.max_pitch_error_cents + 1e-9)
          << "slot " << k << ": " << slots[k] << " Hz for " << at.hz;
    }
  }
}

// A long run of tones across the tables' range, of 1 to 5 ticks, with rests.
Performance Scale() {
  std::vector<std::pair<uint16_t, int64_t>> tones;
  for (int i = 0; i < 600; ++i) {
    const auto hz = static_cast<uint16_t>(185 * std::pow(2.0, (i * 7 % 61) / 12.0));
    tones.push_back({i % 9 == 4 ? 0 : hz, 1 + i % 5});
  }
  return Tones("scale", tones);
}

TEST(GameSounds, ReadBackWithinTheReportedErrors) {
  const Performance p = Scale();
  const WrittenTune lump = DoomLumpBytes(p), pcs = PcsBytes(p), wad = DoomWadBytes(p);
  ExpectSlotsFollow(p, ReadLump(lump.text), lump);
  ExpectSlotsFollow(p, ReadPcs(pcs.text), pcs);
  const auto lumps = ReadWad(wad.text);
  ASSERT_EQ(lumps.size(), 1u);
  EXPECT_EQ(lumps[0].first, "DPSCALE");
  EXPECT_EQ(lumps[0].second, lump.text);
  // Doom's table has 24 values to the octave: the nearest is within a
  // quarter tone (and the table's rounding) of every tone it spans.
  EXPECT_LE(lump.max_pitch_error_cents, 26);
  // The .pcs divisors step by 60: the nearest is within half a step, the
  // widest at the highest tone.
  const std::vector<double> slots = ReadPcs(pcs.text);
  double widest = 0;
  for (double hz : slots) {
    if (hz > 0)
      widest = std::max(widest, 1200 * std::log2((kPitHz / 60 / hz + 1) / (kPitHz / 60 / hz)));
  }
  EXPECT_LE(pcs.max_pitch_error_cents, widest / 2 + 1e-9);
  EXPECT_GT(pcs.max_pitch_error_cents, 0);
}

// Tones outside Doom's table (175 Hz to 6.7 kHz) take its end value, and
// say how far that is.
TEST(GameSounds, TonesOutsideTheTableTakeItsEnds) {
  const WrittenTune t = DoomLumpBytes(Tones("low", {{65, 1}, {3942, 1}}));
  EXPECT_EQ(static_cast<uint8_t>(t.text[4]), 1);
  EXPECT_EQ(static_cast<uint8_t>(t.text.back()), 109);  // divisor 302: 3951 Hz
  EXPECT_NEAR(t.max_pitch_error_cents, 1200 * std::log2(1193182.0 / 6818 / 65), 1e-9);
}

// A lump counts its values in 16 bits: 65535 (468 s) at most.
TEST(GameSounds, ALumpLongerThanItsCountIsRefused) {
  // 8522 ticks end on slot 65532, 8523 on 65540.
  EXPECT_EQ(DoomLumpBytes(Tones("x", {{440, 8522}})).error, "");
  for (const TextFormat f : {TextFormat::kLmp, TextFormat::kWad}) {
    const WrittenTune t = WriteTextFormat(f, Tones("x", {{440, 8523}}));
    EXPECT_NE(t.error.find("at most 65535 values"), std::string::npos) << t.error;
    EXPECT_EQ(t.text, "");
  }
  EXPECT_EQ(PcsBytes(Tones("x", {{440, 8523}})).error, "");
}

TEST(GameSounds, NameTheLumpAsTheEngineDoes) {
  const struct {
    const char* name;
    const char* lump;
  } cases[] = {
      {"pistol", "DPPISTOL"},   {"Fr\xc3\xa8re jacques", "DPFRREJA"},
      {"a.b-c_d e", "DPABCDE"}, {"%%", "DPSOUND"},
      {"", "DPSOUND"},          {"tune12345", "DPTUNE12"},
  };
  for (const auto& c : cases) EXPECT_EQ(DoomLumpName(c.name), c.lump) << c.name;
}

}  // namespace
