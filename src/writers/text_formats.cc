#include "writers/text_formats.h"

#include "writers/beep_writer.h"
#include "writers/game_sound_writer.h"
#include "writers/grub_writer.h"
#include "writers/play_writer.h"
#include "writers/rtttl_writer.h"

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
