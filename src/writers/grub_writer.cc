#include "writers/grub_writer.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int64_t kTempo = 60000;  // a beat of one millisecond
constexpr int64_t kMaxDuration = 65535;

}  // namespace

WrittenTune GrubTuneText(const Performance& performance) {
  WrittenTune out;
  out.text = "# " + PlainName(performance.name, "") + ", from DEZAZUR\n";
  std::string line = "GRUB_INIT_TUNE=\"" + std::to_string(kTempo);
  int64_t at = 0;
  double max_error = 0;
  for (const PerformedTone& t : performance.tones) {
    const double end = static_cast<double>(t.start + t.ticks) * kTickMs;
    int64_t ms = std::llround(end) - at;
    ms = std::max<int64_t>(ms, t.hz != 0 ? 1 : 0);
    at += ms;
    max_error = std::max(max_error, std::abs(static_cast<double>(at) - end));
    while (ms > 0) {
      const int64_t part = std::min(ms, kMaxDuration);
      line += " " + std::to_string(t.hz) + " " + std::to_string(part);
      ms -= part;
    }
  }
  out.text += line + "\"\n";
  out.max_error_ms = max_error;
  out.timing = "tempo " + std::to_string(kTempo);
  return out;
}
