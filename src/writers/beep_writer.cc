#include "writers/beep_writer.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr size_t kLineWidth = 72;

}  // namespace

WrittenTune BeepScriptText(const Performance& performance) {
  // Each tone: its frequency, its length and the delay after it.
  struct Beep {
    uint16_t hz;
    int64_t ms;
    int64_t delay_ms;
  };
  std::vector<Beep> beeps;
  int64_t at = 0;
  double max_error = 0;
  for (const PerformedTone& t : performance.tones) {
    const double end = static_cast<double>(t.start + t.ticks) * kTickMs;
    int64_t ms = std::llround(end) - at;
    if (t.hz != 0) {
      ms = std::max<int64_t>(ms, 1);
      beeps.push_back({t.hz, ms, 0});
    } else {
      ms = std::max<int64_t>(ms, 0);
      if (beeps.empty()) beeps.push_back({0, 0, 0});
      beeps.back().delay_ms += ms;
    }
    at += ms;
    max_error = std::max(max_error, std::abs(static_cast<double>(at) - end));
  }

  WrittenTune out;
  out.text = "#!/bin/sh\n# " + PlainName(performance.name, "") +
             ", from DEZAZUR: the PC speaker through beep(1)\n";
  std::string line = "exec beep";
  for (size_t i = 0; i < beeps.size(); ++i) {
    const Beep& b = beeps[i];
    std::string word = (i > 0 ? "-n " : "");
    // A leading rest: a tone of no length, at beep's own frequency.
    if (b.hz != 0) word += "-f " + std::to_string(b.hz) + " ";
    word += "-l " + std::to_string(b.ms);
    if (b.delay_ms > 0) word += " -D " + std::to_string(b.delay_ms);
    if (line.size() + 1 + word.size() + 2 > kLineWidth) {
      out.text += line + " \\\n";
      line = " ";
    }
    line += " " + word;
  }
  if (beeps.empty()) line += " -l 0";
  out.text += line + "\n";
  out.max_error_ms = max_error;
  out.timing = "1 ms";
  return out;
}
