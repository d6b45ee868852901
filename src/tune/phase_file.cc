#include "tune/phase_file.h"

#include <algorithm>

MusicFileHeaderRecord MusicFileHeader;

std::string EncodeMusicFile(const PlimaPhase* table, uint16_t count) {
  std::string bytes(kMusicFileHeader);
  // Entry 0 is saved too, so a reader finds the count as (size - 15) / 4 - 1.
  const size_t entries = std::min<size_t>(count, kMaxPhases) + 1;
  bytes.reserve(bytes.size() + entries * kPhaseRecordBytes);
  for (size_t i = 0; i < entries; ++i) {
    const PlimaPhase& p = table[i];
    bytes += static_cast<char>(p.Octave);
    bytes += static_cast<char>(p.Note);
    bytes += static_cast<char>(p.Duration & 0xFF);
    bytes += static_cast<char>(p.Duration >> 8);
  }
  return bytes;
}

MusicFileProblem CheckMusicFile(std::string_view head, size_t size) {
  const size_t header = kMusicFileHeader.size();
  if (head.size() < header || head.substr(0, header) != kMusicFileHeader) {
    return MusicFileProblem::kBadHeader;
  }
  const size_t body = size - header;
  if (body % kPhaseRecordBytes != 0 || body == 0) return MusicFileProblem::kBadSize;
  if (body / kPhaseRecordBytes > kPhaseTableSize) return MusicFileProblem::kTooManyPhases;
  return MusicFileProblem::kNone;
}
