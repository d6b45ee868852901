// The text formats of a performance, and the game engines' binary
// PC-speaker sounds made the same way (game_sound_writer.h): what
// "--render OUT" writes for OUT's extension, or for "--format NAME" on
// standard output (the names and extensions are rows of writers/formats.h).
#pragma once

#include "writers/performance.h"

enum class TextFormat {
  kRtttl,  // ".rtttl": an RTTTL ringtone
  kBas,    // ".bas": a BASIC program of PLAY statements
  kBeep,   // ".beep": a shell script of one beep command
  kGrub,   // ".grub": a GRUB_INIT_TUNE line
  kLmp,    // ".lmp": a Doom PC-speaker sound lump (game_sound_writer.h)
  kPcs,    // ".pcs": an id/Apogee PC-speaker sound
  kWad,    // ".wad": a PWAD holding the Doom lump
};

/// The format's text (or bytes) of the performance.
WrittenTune WriteTextFormat(TextFormat format, const Performance& performance);
/// True for a format whose file is a program to run (the beep script).
bool TextFormatIsExecutable(TextFormat format);
