#include "writers/midi_writer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "platform/pc/tick.h"
#include "tune/pitch.h"

namespace {

constexpr uint8_t kNoteOn = 0x90;   // channel 1
constexpr uint8_t kNoteOff = 0x80;  // channel 1
constexpr uint8_t kProgram = 0xC0;  // channel 1
constexpr uint8_t kOnVelocity = 100;
constexpr uint8_t kOffVelocity = 64;

void Put32(std::string* out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) *out += static_cast<char>((v >> shift) & 0xFF);
}

// A variable-length quantity: 7 bits a byte, the high bit set on all but the
// last.
void PutVarLen(std::string* out, uint32_t v) {
  char bytes[5];
  int n = 0;
  bytes[n++] = static_cast<char>(v & 0x7F);
  while ((v >>= 7) != 0) bytes[n++] = static_cast<char>(0x80 | (v & 0x7F));
  while (n > 0) *out += bytes[--n];
}

}  // namespace

namespace {
// "MThd", its length, format, tracks and division; "MTrk" and its length.
constexpr size_t kHeadersBytes = 14 + 8;
// What Finish may still add to a full track: the last note's off, rests for
// a long silence before the end, and the end of the track.
constexpr uint64_t kFinishRoom = 4096;
// The most a change adds: an off and an on, each with a delta of 4 bytes,
// and now and then a tempo event of 7 bytes and its delta.
constexpr uint64_t kChangeBytes = 2 * (4 + 3) + 1;
// The timer tick in microseconds: 65536e6 / 1193182.
constexpr long double kTickUs = 65536e6L / 1193182.0L;
// How far the file's time may run from the true time before a tempo event
// brings it back, in microseconds.
constexpr long double kDriftUs = 1000;

void PutTempo(std::string* out, uint32_t tempo) {
  *out += "\xFF\x51\x03";
  *out += static_cast<char>(tempo >> 16);
  *out += static_cast<char>((tempo >> 8) & 0xFF);
  *out += static_cast<char>(tempo & 0xFF);
}
}  // namespace

int MidiQuarterTicks(int64_t commonest_ticks) {
  const int64_t c = std::clamp<int64_t>(commonest_ticks, 1, kMidiLongestQuarterTicks);
  // Quarters a minute of a quarter of q ticks: 60e6 / (q x 54925.4).
  // How far from 120 a minute, as a ratio either way (no maths library:
  // the program links none).
  auto distance = [](int64_t q) {
    const double bpm = 60e6 / (static_cast<double>(q) * static_cast<double>(kTickUs));
    return bpm > 120 ? bpm / 120 : 120 / bpm;
  };
  int64_t q = c;
  if (2 * c <= kMidiLongestQuarterTicks && distance(2 * c) < distance(c)) q = 2 * c;
  return static_cast<int>(q);
}

MidiTrackWriter::MidiTrackWriter(std::string_view track_name, uint64_t max_track_bytes)
    : name_(track_name), max_track_bytes_(max_track_bytes) {}

void MidiTrackWriter::Delta(int64_t tick) {
  if (tick < last_tick_) tick = last_tick_;
  // A delta is at most 28 bits; a longer silence is cut into rests of it
  // (no-op meta events would change nothing: text events of no length).
  constexpr int64_t kMaxDelta = 0x0FFFFFFF;
  while (tick - last_tick_ > kMaxDelta) {
    PutVarLen(&track_, kMaxDelta);
    track_ += "\xFF\x01";  // an empty text event
    track_ += '\0';
    last_tick_ += kMaxDelta;
  }
  PutVarLen(&track_, static_cast<uint32_t>(tick - last_tick_));
  last_tick_ = tick;
}

// An event at the tick, after a tempo event where the file's time has run
// too far from the true time.
void MidiTrackWriter::Event(int64_t tick, std::string_view bytes) {
  const long double file_us =
      tempo_from_us_ + static_cast<long double>(tick - tempo_from_tick_) * tempo_ / quarter_ticks_;
  const long double drift = file_us - static_cast<long double>(tick) * kTickUs;
  const uint32_t wanted = drift > kDriftUs    ? tempo_low_
                          : drift < -kDriftUs ? tempo_low_ + 1
                                              : tempo_;
  if (wanted != tempo_) {
    Delta(tick);
    PutTempo(&track_, wanted);
    tempo_from_us_ = file_us;
    tempo_from_tick_ = tick;
    tempo_ = wanted;
  }
  Delta(tick);
  track_ += bytes;
}

void MidiTrackWriter::Tone(int64_t tick, uint32_t divisor) {
  if (!changes_.empty() && tick < changes_.back().tick) tick = changes_.back().tick;
  changes_.push_back({tick, divisor});
  bytes_ += kChangeBytes;
}

bool MidiTrackWriter::Full() const { return bytes_ + kFinishRoom > max_track_bytes_; }

std::string MidiTrackWriter::Finish(int64_t end_tick) {
  // The commonest time from a note's start to the next (the last note's:
  // to its end), of the shortest of those as common.
  std::vector<int64_t> spans;
  int64_t last_on = -1;
  for (const Change& c : changes_) {
    if (c.divisor == 0) continue;
    if (last_on >= 0 && c.tick > last_on) spans.push_back(c.tick - last_on);
    last_on = c.tick;
  }
  if (last_on >= 0 && end_tick > last_on) spans.push_back(end_tick - last_on);
  std::sort(spans.begin(), spans.end());
  int64_t commonest = 1;
  size_t most = 0;
  for (size_t i = 0; i < spans.size();) {
    size_t j = i;
    while (j < spans.size() && spans[j] == spans[i]) ++j;
    if (j - i > most) most = j - i, commonest = spans[i];
    i = j;
  }
  quarter_ticks_ = MidiQuarterTicks(commonest);
  const long double exact_tempo = quarter_ticks_ * kTickUs;
  tempo_low_ = static_cast<uint32_t>(exact_tempo);
  tempo_ = static_cast<uint32_t>(exact_tempo + 0.5L);

  track_ = "MThd";
  Put32(&track_, 6);
  track_ += std::string("\0\0\0\1", 4);  // format 0, one track
  track_ += static_cast<char>(quarter_ticks_ >> 8);
  track_ += static_cast<char>(quarter_ticks_ & 0xFF);
  track_ += "MTrk";
  Put32(&track_, 0);  // the track's length, once it is known
  track_ += '\0';
  track_ += "\xFF\x03";  // the track's name
  PutVarLen(&track_, static_cast<uint32_t>(name_.size()));
  track_ += name_;
  track_ += '\0';
  PutTempo(&track_, tempo_);
  // 4/4 (a quarter note the beat, 24 clocks a click, 8 32nds a quarter): the
  // speaker's tones know no metre, and notation reads this one by default.
  track_ += std::string("\0\xFF\x58\x04\x04\x02\x18\x08", 8);
  track_ += '\0';
  track_ += static_cast<char>(kProgram);
  track_ += static_cast<char>(kMidiSquareLead);

  int sounding = -1;  // the note that sounds, -1 for none
  auto tone = [&](int64_t tick, uint32_t divisor) {
    if (sounding >= 0) {
      const char off[] = {static_cast<char>(kNoteOff), static_cast<char>(sounding),
                          static_cast<char>(kOffVelocity)};
      Event(tick, std::string_view(off, 3));
      sounding = -1;
    }
    if (divisor == 0) return;
    sounding = MidiNoteForDivisor(divisor);
    const char on[] = {static_cast<char>(kNoteOn), static_cast<char>(sounding),
                       static_cast<char>(kOnVelocity)};
    Event(tick, std::string_view(on, 3));
  };
  for (const Change& c : changes_) tone(c.tick, c.divisor);
  tone(std::max(end_tick, last_tick_), 0);
  Delta(end_tick);
  track_ += "\xFF\x2F";  // the end of the track
  track_ += '\0';
  std::string length;
  Put32(&length, static_cast<uint32_t>(track_.size() - kHeadersBytes));
  track_.replace(kHeadersBytes - 4, 4, length);
  changes_.clear();
  changes_.shrink_to_fit();
  return std::move(track_);
}
