// The text formats of a performance, by name: what "--render OUT" writes
// for OUT's extension, or for "--format NAME" on standard output.
#pragma once

#include <string_view>

#include "writers/performance.h"

enum class TextFormat {
  kRtttl,  // ".rtttl": an RTTTL ringtone
  kBas,    // ".bas": a BASIC program of PLAY statements
  kBeep,   // ".beep": a shell script of one beep command
  kGrub,   // ".grub": a GRUB_INIT_TUNE line
};

/// The format a file name asks for by its extension (any case).
bool TextFormatForName(std::string_view path, TextFormat* format);
/// The format of a --format name ("rtttl", "bas", "beep", "grub").
bool TextFormatNamed(std::string_view name, TextFormat* format);
/// The format's text of the performance.
WrittenTune WriteTextFormat(TextFormat format, const Performance& performance);
/// True for a format whose file is a program to run (the beep script).
bool TextFormatIsExecutable(TextFormat format);
