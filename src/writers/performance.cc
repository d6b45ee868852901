#include "writers/performance.h"

#include <cmath>

#include "platform/pc/speaker.h"
#include "platform/pc/tick.h"
#include "player/player_tables.h"
#include "tune/pitch.h"
#include "writers/midi_writer.h"

void PerformanceRecorder::Close(int64_t tick) {
  if (!open_) return;
  open_ = false;
  if (tick <= open_start_) return;
  if (open_start_ > written_to_) tones_.push_back({written_to_, open_start_ - written_to_, 0});
  tones_.push_back({open_start_, tick - open_start_, open_hz_});
  written_to_ = tick;
}

void PerformanceRecorder::Change(int64_t tick, uint32_t divisor) {
  Close(tick);
  if (divisor == 0) return;
  open_ = true;
  open_start_ = tick;
  open_hz_ = HzOfDivisor(divisor);
}

Performance PerformanceRecorder::Finish(std::string name, int64_t end_tick) {
  Close(end_tick);
  if (end_tick > written_to_) tones_.push_back({written_to_, end_tick - written_to_, 0});
  written_to_ = end_tick;
  return {std::move(name), std::move(tones_)};
}

uint16_t HzOfDivisor(uint32_t divisor) {
  if (divisor == 0) return 0;
  for (const auto& octave : FreqTable) {
    for (uint16_t hz : octave) {
      if (platform::DivisorForHz(hz) == divisor) return hz;
    }
  }
  return static_cast<uint16_t>(std::lround(static_cast<double>(platform::kPitHz) / divisor));
}

int MidiNoteOfHz(uint16_t hz) { return MidiNoteForDivisor(platform::DivisorForHz(hz)); }

std::string PlainName(const std::string& name, const std::string& also) {
  std::string out;
  for (char c : name) {
    const auto u = static_cast<unsigned char>(c);
    out += u < 0x20 || u > 0x7E || also.find(c) != std::string::npos ? '_' : c;
  }
  return out;
}
