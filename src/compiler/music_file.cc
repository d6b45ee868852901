#include "compiler/music_file.h"

#include <algorithm>
#include <cstring>

#include "compiler/log_lines.h"
#include "compiler/log_window.h"
#include "platform/files/binary_file.h"
#include "platform/files/dos_path.h"
#include "platform/files/output_file.h"
#include "platform/files/standard_input.h"
#include "platform/pc/text_console.h"
#include "toolkit/text.h"
#include "tune/phase.h"

std::string MusicFileName(std::string_view source_name) {
  return platform::NameBeside(source_name, ".PLW");
}

bool SaveMusicFile(std::string_view dos_name, std::string_view like_host_path,
                   const PlimaPhase* table, uint16_t count) {
  std::copy(kMusicFileHeader.begin(), kMusicFileHeader.end(),
            reinterpret_cast<char*>(&MusicFileHeader));
  const std::string bytes = EncodeMusicFile(table, count);
  platform::OutputFile file;
  return file.Create(dos_name, like_host_path) && file.Write(bytes) && file.Commit();
}

MusicFileProblem ParseMusicFile(std::string_view bytes, PlimaPhase* table, uint16_t* count) {
  constexpr size_t kHeaderBytes = kMusicFileHeader.size();
  const MusicFileProblem problem = CheckMusicFile(bytes, bytes.size());
  if (problem != MusicFileProblem::kNone) return problem;
  const size_t entries = (bytes.size() - kHeaderBytes) / kPhaseRecordBytes;
  std::memcpy(&MusicFileHeader, bytes.data(), kHeaderBytes);
  for (size_t i = 0; i < entries; ++i) {
    table[i] = DecodePhase(
        reinterpret_cast<const uint8_t*>(bytes.data() + kHeaderBytes + i * kPhaseRecordBytes));
  }
  // What a longer tune left above the count is no part of this one.
  for (size_t i = entries; i < kPhaseTableSize; ++i) table[i] = PlimaPhase{};
  *count = static_cast<uint16_t>(entries - 1);
  return MusicFileProblem::kNone;
}

bool LoadMusicFile(std::string_view dos_name, const CompileTarget& target) {
  LogWindowScope log_window;
  CompileLog& log = *target.log;
  const bool from_stdin = platform::IsStandardInput(dos_name);
  const std::string name(from_stdin ? platform::kStandardInputShown : dos_name);
  // The log shows a name in UTF-8 through the code page; the file is opened
  // by its real name.
  const std::string shown = platform::ShownName(name);
  Say(log, "- Opening " + shown);
  std::string bytes;
  size_t size = 0;
  if (from_stdin) {
    if (!platform::LoadStandardInput()) return Fail(log, "! ERROR: Cannot read File " + shown);
    bytes = platform::StandardInputBytes();
    size = bytes.size();
  } else {
    if (!FileExists(name)) return Fail(log, "! ERROR: File " + shown + " " + MissingFileWhy(name));
    // Read only as far as the largest table reaches: the size tells the rest.
    if (platform::ReadBinaryFile(name, kMaxMusicFileBytes, &bytes, &size) != 0) {
      return Fail(log, "! ERROR: Cannot open File " + shown);
    }
  }
  Say(log, "- Loading Phase Table.");
  MusicFileProblem problem = CheckMusicFile(bytes, size);
  if (problem == MusicFileProblem::kNone)
    problem = ParseMusicFile(bytes, target.table, target.count);
  switch (problem) {
    case MusicFileProblem::kNone:
      break;
    case MusicFileProblem::kBadHeader:
      return Fail(log, "! ERROR: File " + shown + " is no PLIMAFILE 1.10 file");
    case MusicFileProblem::kBadSize:
      return Fail(log, "! ERROR: File " + shown + " has a broken length of " +
                           std::to_string(size) + " bytes");
    case MusicFileProblem::kTooManyPhases:
      return Fail(log, "! ERROR: File " + shown + " holds more than 2000 phases");
  }
  return Say(log, "- Ready.");
}
