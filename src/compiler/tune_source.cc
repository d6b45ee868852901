#include "compiler/tune_source.h"

#include "compiler/compile.h"
#include "compiler/music_file.h"
#include "platform/files/standard_input.h"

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

}  // namespace

bool IsMusicFileName(std::string_view name) { return EndsWithFold(name, ".PLW"); }

bool LoadTune(const std::string& source_name, const MusicOutput& output) {
  if (platform::IsStandardInput(source_name)) {
    // A read error is reported by whichever reader goes on.
    platform::LoadStandardInput();
    if (platform::StandardInputBytes().starts_with(kMusicFileStart)) {
      return LoadMusicFile(source_name);
    }
    return CompileMusic(source_name, output);
  }
  return IsMusicFileName(source_name) ? LoadMusicFile(source_name)
                                      : CompileMusic(source_name, output);
}
