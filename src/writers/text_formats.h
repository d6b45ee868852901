// The text formats of a performance: what "--render OUT" writes for OUT's
// extension, or for "--format NAME" on standard output (the names and
// extensions are rows of writers/formats.h).
#pragma once

#include "writers/performance.h"

enum class TextFormat {
  kRtttl,  // ".rtttl": an RTTTL ringtone
  kBas,    // ".bas": a BASIC program of PLAY statements
  kBeep,   // ".beep": a shell script of one beep command
  kGrub,   // ".grub": a GRUB_INIT_TUNE line
};

/// The format's text of the performance.
WrittenTune WriteTextFormat(TextFormat format, const Performance& performance);
/// True for a format whose file is a program to run (the beep script).
bool TextFormatIsExecutable(TextFormat format);
