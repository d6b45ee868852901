#include "writers/game_sound_writer.h"

#include <algorithm>
#include <vector>

#include "platform/pc/tick.h"

// The counter values of the talk page's table, values 0 to 117. The page's
// copy breaks off in 117's; 118 to 127 carry the scale on as its own rule
// says (24 values up, an octave: half the divisor), which gives 239 for 117
// as the page shows.
const uint16_t kDoomSpeakerDivisors[128] = {
    0,    6818, 6628, 6449, 6279, 6087, 5906, 5736, 5575, 5423, 5279, 5120, 4971, 4830, 4697, 4554,
    4435, 4307, 4186, 4058, 3950, 3836, 3728, 3615, 3519, 3418, 3323, 3224, 3131, 3043, 2960, 2875,
    2794, 2711, 2633, 2560, 2485, 2415, 2348, 2281, 2213, 2153, 2089, 2032, 1975, 1918, 1864, 1810,
    1757, 1709, 1659, 1612, 1565, 1521, 1478, 1435, 1395, 1355, 1316, 1280, 1242, 1207, 1173, 1140,
    1107, 1075, 1045, 1015, 986,  959,  931,  905,  879,  854,  829,  806,  783,  760,  739,  718,
    697,  677,  658,  640,  621,  604,  586,  570,  553,  538,  522,  507,  493,  479,  465,  452,
    439,  427,  415,  403,  391,  380,  369,  359,  348,  339,  329,  319,  310,  302,  293,  285,
    276,  269,  261,  253,  246,  239,  232,  226,  219,  213,  207,  201,  195,  190,  184,  179,
};

namespace {

constexpr int kPcsDivisorStep = 60;

// The distance of two pitches in cents, 1200 log2 of their ratio (the
// program links no maths library): whole octaves counted off, then
// ln r = 2 atanh((r - 1) / (r + 1)) by its series, which for r below 2
// (z below 1/3) is within 1e-15 after 16 terms.
double Cents(double a_hz, double b_hz) {
  double r = a_hz > b_hz ? a_hz / b_hz : b_hz / a_hz;
  int octaves = 0;
  while (r >= 2) {
    r /= 2;
    ++octaves;
  }
  const double z = (r - 1) / (r + 1), z2 = z * z;
  double term = z, ln = 0;
  for (int k = 1; k < 40; k += 2) {
    ln += term / k;
    term *= z2;
  }
  constexpr double kLn2 = 0.69314718055994530942;
  return 1200.0 * (octaves + 2 * ln / kLn2);
}

double HzOfDivisorExact(uint32_t divisor) {
  return static_cast<double>(platform::kPitHz) / static_cast<double>(divisor);
}

// The slot (1/140 s) nearest the start of tick t.
int64_t SlotOfTick(int64_t t) {
  const int64_t num = t * 65536 * kGameSoundHz;
  return (2 * num + platform::kPitHz) / (2 * platform::kPitHz);
}

// The performance as values of a format, the value of a tone by `value`
// (its error in cents into *cents), each tone's end on the nearest slot.
template <typename ValueOf>
std::string Slots(const Performance& performance, ValueOf value, WrittenTune* out) {
  std::string values;
  double max_error = 0, max_cents = 0;
  for (const PerformedTone& t : performance.tones) {
    const int64_t end = SlotOfTick(t.start + t.ticks);
    const int64_t at = static_cast<int64_t>(values.size());
    const int64_t n = std::max<int64_t>(end - at, t.hz != 0 ? 1 : 0);
    double cents = 0;
    const uint8_t v = t.hz != 0 ? value(t.hz, &cents) : 0;
    max_cents = std::max(max_cents, cents);
    values.append(static_cast<size_t>(n), static_cast<char>(v));
    const double true_end_ms = static_cast<double>(t.start + t.ticks) * kTickMs;
    const double written_end_ms =
        static_cast<double>(values.size()) * 1000.0 / static_cast<double>(kGameSoundHz);
    max_error = std::max(max_error, std::abs(written_end_ms - true_end_ms));
  }
  out->max_error_ms = max_error;
  out->max_pitch_error_cents = max_cents;
  out->timing = "140 Hz";
  return values;
}

uint8_t DoomValue(uint16_t hz, double* cents) {
  int best = 1;
  double best_cents = 1e9;
  for (int i = 1; i < 128; ++i) {
    const double c = Cents(HzOfDivisorExact(kDoomSpeakerDivisors[i]), hz);
    if (c < best_cents) {
      best_cents = c;
      best = i;
    }
  }
  *cents = best_cents;
  return static_cast<uint8_t>(best);
}

uint8_t PcsValue(uint16_t hz, double* cents) {
  const double v = HzOfDivisorExact(hz) / kPcsDivisorStep;  // kPitHz / hz / 60
  int best = 1;
  double best_cents = 1e9;
  const auto below = static_cast<int64_t>(v);  // v is above 0: rounded down
  for (int64_t c : {below, below + 1}) {
    const int b = static_cast<int>(std::clamp<int64_t>(c, 1, 255));
    const double e = Cents(HzOfDivisorExact(static_cast<uint32_t>(b * kPcsDivisorStep)), hz);
    if (e < best_cents) {
      best_cents = e;
      best = b;
    }
  }
  *cents = best_cents;
  return static_cast<uint8_t>(best);
}

void PutLe(std::string* s, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) s->push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

}  // namespace

WrittenTune DoomLumpBytes(const Performance& performance) {
  WrittenTune out;
  const std::string values = Slots(performance, DoomValue, &out);
  if (static_cast<int64_t>(values.size()) > kMaxDoomLumpValues) {
    out.error =
        "a Doom PC-speaker lump holds at most 65535 values of 1/140 s (468 s), this "
        "sound has " +
        std::to_string(values.size()) + ": take a part with --seconds or --once";
    return out;
  }
  PutLe(&out.text, 0, 2);  // format 0
  PutLe(&out.text, static_cast<uint32_t>(values.size()), 2);
  out.text += values;
  return out;
}

WrittenTune PcsBytes(const Performance& performance) {
  WrittenTune out;
  const std::string values = Slots(performance, PcsValue, &out);
  if (values.size() > 0xFFFFFFFEu) {
    out.error = "a PC-speaker sound holds at most 4 GiB: take a part with --seconds";
    return out;
  }
  PutLe(&out.text, static_cast<uint32_t>(values.size()), 4);
  PutLe(&out.text, kPcsPriority, 2);
  out.text += values;
  out.text.push_back('\0');
  return out;
}

std::string DoomLumpName(const std::string& name) {
  std::string out = "DP";
  for (char c : name) {
    if (out.size() == 8) break;
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) out += c;
  }
  return out.size() > 2 ? out : "DPSOUND";
}

WrittenTune DoomWadBytes(const Performance& performance) {
  WrittenTune out = DoomLumpBytes(performance);
  if (!out.error.empty()) return out;
  const std::string lump = std::move(out.text);
  constexpr uint32_t kHeader = 12;
  out.text = "PWAD";
  PutLe(&out.text, 1, 4);  // one lump
  PutLe(&out.text, kHeader + static_cast<uint32_t>(lump.size()), 4);
  out.text += lump;
  PutLe(&out.text, kHeader, 4);
  PutLe(&out.text, static_cast<uint32_t>(lump.size()), 4);
  std::string name = DoomLumpName(performance.name);
  name.resize(8, '\0');
  out.text += name;
  return out;
}
