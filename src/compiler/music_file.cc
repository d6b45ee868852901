#include "compiler/music_file.h"

#include <algorithm>
#include <cstring>

#include "compiler/compile.h"
#include "compiler/log_lines.h"
#include "platform/files/binary_file.h"
#include "platform/files/dos_path.h"
#include "platform/files/output_file.h"
#include "platform/files/standard_input.h"
#include "platform/pc/text_console.h"
#include "platform/pc/video.h"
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
  return SaveMusicFile(dos_name, like_host_path, PhaseTable, PhaseCount);
}

bool SaveMusicFile(std::string_view dos_name, std::string_view like_host_path,
                   const PlimaPhase* table, uint16_t count) {
  MusicFileHeader.MagicLength = sizeof kMagic - 1;
  std::memcpy(MusicFileHeader.Magic, kMagic, sizeof kMagic - 1);
  MusicFileHeader.VersionLength = sizeof kVersion - 1;
  std::memcpy(MusicFileHeader.Version, kVersion, sizeof kVersion - 1);

  // Entry 0 is saved too, so a reader finds the count as (size - 15) / 4 - 1.
  const size_t entries = std::min<size_t>(count, kMaxPhases) + 1;
  for (size_t i = 0; i < entries; ++i) {
    const PlimaPhase& p = table[i];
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

std::string MusicFileBytes() {
  std::string bytes;
  bytes.append(
      "\x09PLIMAFILE\x04"
      "1.10",
      sizeof(MusicFileHeaderRecord));
  const size_t entries = std::min<size_t>(PhaseCount, kMaxPhases) + 1;
  for (size_t i = 0; i < entries; ++i) {
    const PlimaPhase& p = PhaseTable[i];
    bytes += static_cast<char>(p.Octave);
    bytes += static_cast<char>(p.Note);
    bytes += static_cast<char>(p.Duration & 0xFF);
    bytes += static_cast<char>(p.Duration >> 8);
  }
  return bytes;
}

namespace {

// The header and the size of a file whose first bytes are head.
MusicFileProblem CheckMusicFile(std::string_view head, size_t size) {
  constexpr size_t kHeaderBytes = sizeof(MusicFileHeaderRecord);
  const std::string_view expected(
      "\x09PLIMAFILE\x04"
      "1.10",
      kHeaderBytes);
  if (head.size() < kHeaderBytes || head.substr(0, kHeaderBytes) != expected) {
    return MusicFileProblem::kBadHeader;
  }
  const size_t body = size - kHeaderBytes;
  if (body % kPhaseBytes != 0 || body == 0) return MusicFileProblem::kBadSize;
  if (body / kPhaseBytes > kPhaseTableSize) return MusicFileProblem::kTooManyPhases;
  return MusicFileProblem::kNone;
}

}  // namespace

MusicFileProblem ParseMusicFile(std::string_view bytes) {
  constexpr size_t kHeaderBytes = sizeof(MusicFileHeaderRecord);
  const MusicFileProblem problem = CheckMusicFile(bytes, bytes.size());
  if (problem != MusicFileProblem::kNone) return problem;
  const size_t entries = (bytes.size() - kHeaderBytes) / kPhaseBytes;
  if (PhaseTable == nullptr) AllocatePhaseTable();
  std::memcpy(&MusicFileHeader, bytes.data(), kHeaderBytes);
  for (size_t i = 0; i < entries; ++i) {
    const auto* in =
        reinterpret_cast<const uint8_t*>(bytes.data() + kHeaderBytes + i * kPhaseBytes);
    PhaseTable[i] = PlimaPhase{in[0], in[1], static_cast<uint16_t>(in[2] | in[3] << 8)};
  }
  // What a longer tune left above the count is no part of this one.
  for (size_t i = entries; i < kPhaseTableSize; ++i) PhaseTable[i] = PlimaPhase{};
  PhaseCount = static_cast<uint16_t>(entries - 1);
  return MusicFileProblem::kNone;
}

namespace {

struct LogWindowScope {
  LogWindowScope() { platform::Window(kLogWindow.x1, kLogWindow.y1, kLogWindow.x2, kLogWindow.y2); }
  ~LogWindowScope() { platform::Window(1, 1, platform::kScreenColumns, platform::kScreenRows); }
};

}  // namespace

bool LoadMusicFile(std::string_view dos_name) {
  LogWindowScope log_window;
  const bool from_stdin = platform::IsStandardInput(dos_name);
  const std::string name(from_stdin ? platform::kStandardInputShown : dos_name);
  // The log shows a name in UTF-8 through the code page; the file is opened
  // by its real name.
  const std::string shown = platform::ShownName(name);
  Say("- Opening " + shown);
  std::string bytes;
  size_t size = 0;
  if (from_stdin) {
    if (!platform::LoadStandardInput()) return Fail("! ERROR: Cannot read File " + shown);
    bytes = platform::StandardInputBytes();
    size = bytes.size();
  } else {
    if (!FileExists(name)) return Fail("! ERROR: File " + shown + " not found.");
    // Read only as far as the largest table reaches: the size tells the rest.
    if (platform::ReadBinaryFile(name, kMaxMusicFileBytes, &bytes, &size) != 0) {
      return Fail("! ERROR: Cannot open File " + shown);
    }
  }
  Say("- Loading Phase Table.");
  MusicFileProblem problem = CheckMusicFile(bytes, size);
  if (problem == MusicFileProblem::kNone) problem = ParseMusicFile(bytes);
  switch (problem) {
    case MusicFileProblem::kNone:
      break;
    case MusicFileProblem::kBadHeader:
      return Fail("! ERROR: File " + shown + " is no PLIMAFILE 1.10 file");
    case MusicFileProblem::kBadSize:
      return Fail("! ERROR: File " + shown + " has a broken length of " + std::to_string(size) +
                  " bytes");
    case MusicFileProblem::kTooManyPhases:
      return Fail("! ERROR: File " + shown + " holds more than 2000 phases");
  }
  return Say("- Ready.");
}
