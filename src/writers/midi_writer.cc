#include "writers/midi_writer.h"

#include <algorithm>
#include <array>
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
}  // namespace

MidiTrackWriter::MidiTrackWriter(std::string_view track_name, uint64_t max_track_bytes)
    : max_track_bytes_(max_track_bytes) {
  track_ = "MThd";
  Put32(&track_, 6);
  track_ += std::string("\0\0\0\1", 4);  // format 0, one track
  track_ += static_cast<char>(kMidiTicksPerQuarter >> 8);
  track_ += static_cast<char>(kMidiTicksPerQuarter & 0xFF);
  track_ += "MTrk";
  Put32(&track_, 0);  // the track's length, once it is known
  track_ += '\0';
  track_ += "\xFF\x03";  // the track's name
  PutVarLen(&track_, static_cast<uint32_t>(track_name.size()));
  track_ += track_name;
  track_ += '\0';
  track_ += "\xFF\x51\x03";  // the tempo, microseconds per quarter note
  track_ += static_cast<char>(kMidiMicrosecondsPerQuarter >> 16);
  track_ += static_cast<char>((kMidiMicrosecondsPerQuarter >> 8) & 0xFF);
  track_ += static_cast<char>(kMidiMicrosecondsPerQuarter & 0xFF);
  track_ += '\0';
  track_ += static_cast<char>(kProgram);
  track_ += static_cast<char>(kMidiSquareLead);
}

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

void MidiTrackWriter::Tone(int64_t tick, uint32_t divisor) {
  if (sounding_ >= 0) {
    Delta(tick);
    track_ += static_cast<char>(kNoteOff);
    track_ += static_cast<char>(sounding_);
    track_ += static_cast<char>(kOffVelocity);
    sounding_ = -1;
  }
  if (divisor == 0) return;
  sounding_ = MidiNoteForDivisor(divisor);
  Delta(tick);
  track_ += static_cast<char>(kNoteOn);
  track_ += static_cast<char>(sounding_);
  track_ += static_cast<char>(kOnVelocity);
}

bool MidiTrackWriter::Full() const {
  return track_.size() - kHeadersBytes + kFinishRoom > max_track_bytes_;
}

std::string MidiTrackWriter::Finish(int64_t end_tick) {
  Tone(end_tick, 0);
  Delta(end_tick);
  track_ += "\xFF\x2F";  // the end of the track
  track_ += '\0';
  std::string length;
  Put32(&length, static_cast<uint32_t>(track_.size() - kHeadersBytes));
  track_.replace(kHeadersBytes - 4, 4, length);
  return std::move(track_);
}
