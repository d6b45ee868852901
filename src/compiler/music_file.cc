#include "compiler/music_file.h"

#include <algorithm>
#include <cstring>

#include "platform/files/dos_path.h"
#include "platform/files/output_file.h"
#include "player/phase.h"
#include "toolkit/text.h"

namespace {

constexpr char kMagic[] = "PLIMAFILE";
constexpr char kVersion[] = "1.10";
constexpr size_t kPhaseBytes = 4;

// The phases as they lie in the file, whatever the host's byte order:
// Octave, Note, then Duration low byte first, as the 8086 stored it.
uint8_t file_phases[kPhaseTableSize * kPhaseBytes];

}  // namespace

std::string MusicFileName(std::string_view source_name) {
  return platform::NameBeside(source_name, ".PLW");
}

bool SaveMusicFile(std::string_view dos_name, std::string_view like_host_path) {
  MusicFileHeader.MagicLength = sizeof kMagic - 1;
  std::memcpy(MusicFileHeader.Magic, kMagic, sizeof kMagic - 1);
  MusicFileHeader.VersionLength = sizeof kVersion - 1;
  std::memcpy(MusicFileHeader.Version, kVersion, sizeof kVersion - 1);

  // Entry 0 is saved too, so a reader finds the count as (size - 15) / 4 - 1.
  const size_t entries = std::min<size_t>(PhaseCount, kMaxPhases) + 1;
  for (size_t i = 0; i < entries; ++i) {
    const PlimaPhase& p = PhaseTable[i];
    uint8_t* out = file_phases + i * kPhaseBytes;
    out[0] = p.Octave;
    out[1] = p.Note;
    out[2] = static_cast<uint8_t>(p.Duration & 0xFF);
    out[3] = static_cast<uint8_t>(p.Duration >> 8);
  }

  platform::OutputFile file;
  return file.Create(dos_name, like_host_path) &&
         file.Write(&MusicFileHeader, sizeof MusicFileHeader) &&
         file.Write(file_phases, entries * kPhaseBytes) && file.Commit();
}
