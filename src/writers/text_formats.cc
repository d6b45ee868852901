#include "writers/text_formats.h"

#include <string>

#include "platform/files/host_path.h"
#include "platform/pc/cp437.h"
#include "writers/beep_writer.h"
#include "writers/game_sound_writer.h"
#include "writers/grub_writer.h"
#include "writers/play_writer.h"
#include "writers/rtttl_writer.h"

namespace {

struct Row {
  const char* name;
  TextFormat format;
};
constexpr Row kRows[] = {{"rtttl", TextFormat::kRtttl}, {"bas", TextFormat::kBas},
                         {"beep", TextFormat::kBeep},   {"grub", TextFormat::kGrub},
                         {"lmp", TextFormat::kLmp},     {"pcs", TextFormat::kPcs},
                         {"wad", TextFormat::kWad}};

}  // namespace

bool TextFormatNamed(std::string_view name, TextFormat* format) {
  for (const Row& row : kRows) {
    if (name == row.name) {
      *format = row.format;
      return true;
    }
  }
  return false;
}

bool TextFormatForName(std::string_view path, TextFormat* format) {
  std::string ext(platform::HostExtension(path));
  for (char& c : ext) c = platform::AsciiLower(c);
  return TextFormatNamed(ext, format);
}

WrittenTune WriteTextFormat(TextFormat format, const Performance& performance) {
  switch (format) {
    case TextFormat::kRtttl:
      return RtttlText(performance);
    case TextFormat::kBas:
      return PlayProgramText(performance);
    case TextFormat::kBeep:
      return BeepScriptText(performance);
    case TextFormat::kLmp:
      return DoomLumpBytes(performance);
    case TextFormat::kPcs:
      return PcsBytes(performance);
    case TextFormat::kWad:
      return DoomWadBytes(performance);
    case TextFormat::kGrub:
    default:
      return GrubTuneText(performance);
  }
}

bool TextFormatIsExecutable(TextFormat format) { return format == TextFormat::kBeep; }
