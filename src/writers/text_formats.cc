#include "writers/text_formats.h"

#include <string>

#include "writers/beep_writer.h"
#include "writers/grub_writer.h"
#include "writers/play_writer.h"
#include "writers/rtttl_writer.h"
#include "platform/files/host_path.h"
#include "platform/pc/cp437.h"

namespace {

struct Row {
  const char* name;
  TextFormat format;
};
constexpr Row kRows[] = {{"rtttl", TextFormat::kRtttl},
                         {"bas", TextFormat::kBas},
                         {"beep", TextFormat::kBeep},
                         {"grub", TextFormat::kGrub}};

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
    case TextFormat::kGrub:
    default:
      return GrubTuneText(performance);
  }
}

bool TextFormatIsExecutable(TextFormat format) { return format == TextFormat::kBeep; }
