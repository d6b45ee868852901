#include "importers/melody.h"

#include <cmath>
#include <string_view>

#include "platform/pc/tick.h"

int64_t TickNearest(__int128 num, __int128 den) {
  // ticks = seconds * 1193182 / 65536, rounded: floor((2 n P + d C) / (2 d C)).
  // In 64 bits where that cannot overflow (a MIDI file's first hours): with
  // n < 2^41 and d < 2^40, 2 n P < 2^62.2 and d C < 2^56. The same ticks, at
  // a fraction of a 128-bit division's cost.
  static_assert(platform::kPitHz < (1 << 21) && platform::kPitClocksPerTick <= (1 << 16));
  if (num >= 0 && num < (__int128{1} << 41) && den > 0 && den < (__int128{1} << 40)) {
    const auto n = static_cast<uint64_t>(num), d = static_cast<uint64_t>(den);
    const uint64_t ticks = (2 * n * platform::kPitHz + d * platform::kPitClocksPerTick) /
                           (2 * d * platform::kPitClocksPerTick);
    return static_cast<int64_t>(ticks);
  }
  const __int128 top = 2 * num * platform::kPitHz + den * platform::kPitClocksPerTick;
  const __int128 bottom = 2 * den * platform::kPitClocksPerTick;
  const __int128 ticks = top / bottom;
  return ticks > INT64_MAX / 2 ? INT64_MAX / 2 : static_cast<int64_t>(ticks);
}

int64_t TickNearestSeconds(long double seconds) {
  const long double ticks =
      std::floor(seconds * platform::kPitHz / platform::kPitClocksPerTick + 0.5L);
  if (!(ticks < 4e18L)) return INT64_MAX / 2;
  return ticks < 0 ? 0 : static_cast<int64_t>(ticks);
}

int64_t FirstTickFrom(double seconds) {
  const double ticks = std::ceil(seconds * platform::kPitHz / platform::kPitClocksPerTick);
  if (!(ticks < 4e18)) return INT64_MAX / 2;
  return ticks < 0 ? 0 : static_cast<int64_t>(ticks);
}

double SecondsOfTick(int64_t tick) {
  return static_cast<double>(tick) * platform::kPitClocksPerTick / platform::kPitHz;
}

SourceError ErrorAt(std::string_view text, size_t offset, std::string what) {
  SourceError e{1, 1, std::move(what)};
  for (size_t i = 0; i < offset && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++e.line;
      e.column = 1;
    } else {
      ++e.column;
    }
  }
  return e;
}
