#include "compiler/tune_source.h"

#include "compiler/compile.h"
#include "compiler/log_lines.h"
#include "compiler/music_file.h"
#include "platform/files/standard_input.h"
#include "platform/pc/text_console.h"
#include "platform/pc/video.h"

namespace {

bool EndsWithFold(std::string_view s, std::string_view tail) {
  if (s.size() < tail.size()) return false;
  for (size_t i = 0; i < tail.size(); ++i) {
    char c = s[s.size() - tail.size() + i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != tail[i]) return false;
  }
  return true;
}

// The first bytes of every ".PLW" file: the length and text of its magic.
constexpr std::string_view kMusicFileStart = "\x09PLIMAFILE";
// The 19 bytes every ".PLW" file begins with: the header and entry 0.
constexpr std::string_view kMusicFileHead(
    "\x09PLIMAFILE\x04"
    "1.10\0\0\0\0",
    19);

// Standard input that is no source but a ".PLW" file whose header is broken:
// its first 19 bytes, the same in every such file (the header and entry 0),
// with one or two wrong. (A zero byte alone says nothing: an imported kind,
// a MIDI file, holds them too.)
bool LooksLikeBrokenMusicFile(std::string_view bytes) {
  if (bytes.size() < kMusicFileHead.size()) return false;
  int wrong = 0;
  for (size_t i = 0; i < kMusicFileHead.size(); ++i) wrong += bytes[i] != kMusicFileHead[i];
  return wrong <= 2;
}

}  // namespace

bool IsMusicFileName(std::string_view name) { return EndsWithFold(name, ".PLW"); }

bool LoadTune(const std::string& source_name, const MusicOutput& output) {
  if (platform::IsStandardInput(source_name)) {
    // A read error is reported by whichever reader goes on.
    platform::LoadStandardInput();
    const std::string_view bytes = platform::StandardInputBytes();
    if (bytes.starts_with(kMusicFileStart)) return LoadMusicFile(source_name);
    if (LooksLikeBrokenMusicFile(bytes)) {
      platform::Window(kLogWindow.x1, kLogWindow.y1, kLogWindow.x2, kLogWindow.y2);
      Say("- Opening " + std::string(platform::kStandardInputShown));
      Fail("! ERROR: File " + std::string(platform::kStandardInputShown) +
           " looks like a .PLW file with a broken header");
      platform::Window(1, 1, platform::kScreenColumns, platform::kScreenRows);
      return false;
    }
    return CompileMusic(source_name, output);
  }
  return IsMusicFileName(source_name) ? LoadMusicFile(source_name)
                                      : CompileMusic(source_name, output);
}
