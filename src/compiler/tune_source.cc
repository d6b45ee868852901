#include "compiler/tune_source.h"

#include "compiler/compile.h"
#include "compiler/log_lines.h"
#include "compiler/log_window.h"
#include "compiler/music_file.h"
#include "platform/files/binary_file.h"
#include "platform/files/standard_input.h"
#include "platform/pc/cp437.h"
#include "player/phase_file.h"

namespace {

bool EndsWithFold(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() &&
         platform::EqualFoldAscii(s.substr(s.size() - tail.size()), tail);
}

// The first bytes of every ".PLW" file: the length and text of its magic.
constexpr std::string_view kMusicFileStart = kMusicFileHeader.substr(0, 10);

// Standard input that is no source but a ".PLW" file whose header is broken:
// its first bytes, the same in every such file (the header and entry 0, all
// zero), with one or two wrong. (A zero byte alone says nothing: an imported
// kind, a MIDI file, holds them too.)
bool LooksLikeBrokenMusicFile(std::string_view bytes) {
  const size_t header = kMusicFileHeader.size();
  if (bytes.size() < header + kPhaseRecordBytes) return false;
  int wrong = 0;
  for (size_t i = 0; i < header; ++i) wrong += bytes[i] != kMusicFileHeader[i];
  for (size_t i = header; i < header + kPhaseRecordBytes; ++i) wrong += bytes[i] != '\0';
  return wrong <= 2;
}

}  // namespace

bool IsMusicFileName(std::string_view name) { return EndsWithFold(name, ".PLW"); }

bool IsMusicFileSource(std::string_view name) {
  if (IsMusicFileName(name)) return true;
  // Under another name a ".PLW" file is known by its header, as on
  // standard input: its bytes compiled as text would be nothing but errors.
  std::string head;
  size_t size = 0;
  return !platform::IsStandardInput(name) &&
         platform::ReadBinaryFile(name, kMusicFileStart.size(), &head, &size) == 0 &&
         head == kMusicFileStart;
}

bool LoadTune(const std::string& source_name, const MusicOutput& output) {
  if (platform::IsStandardInput(source_name)) {
    // A read error is reported by whichever reader goes on.
    platform::LoadStandardInput();
    const std::string_view bytes = platform::StandardInputBytes();
    if (bytes.starts_with(kMusicFileStart)) return LoadMusicFile(source_name);
    if (LooksLikeBrokenMusicFile(bytes)) {
      LogWindowScope log_window;
      Say("- Opening " + std::string(platform::kStandardInputShown));
      return Fail("! ERROR: File " + std::string(platform::kStandardInputShown) +
                  " looks like a .PLW file with a broken header");
    }
    return CompileMusic(source_name, output);
  }
  return IsMusicFileSource(source_name) ? LoadMusicFile(source_name)
                                        : CompileMusic(source_name, output);
}
