// Every format a render writes, one row each: its --format name (which is
// also its file's extension), the kind of writer that makes it and the
// render options it takes. The command line's --format, the render's choice
// of writer by the output's extension, the checks of --loop and --rate and
// the messages that list formats all read this table; the help, the man page
// and the shell completions are held to it by tests.
#pragma once

#include <string>
#include <string_view>

#include "platform/sound/audio_file.h"
#include "writers/text_formats.h"

enum class FormatKind {
  kAudio,  // the speaker's sound as samples (platform/sound/audio_file.h)
  kMidi,   // a Standard MIDI File of the performance (writers/midi_writer.h)
  kText,   // a text of the performance (writers/text_formats.h)
  // A game engine's PC-speaker sound of the performance, bytes made as the
  // texts are (writers/game_sound_writer.h, through writers/text_formats.h).
  kGameSound,
};

struct OutputFormat {
  const char* name;   // the --format name and the file's extension (any case)
  const char* alias;  // another extension of the same format, or null
  FormatKind kind;
  platform::AudioFormat audio;  // kAudio: the audio file's format
  TextFormat text;              // kText: the text format
  bool takes_loop;              // --loop: the loop tagged in the file
  bool takes_rate;              // --rate: a sample rate
};

inline constexpr OutputFormat kOutputFormats[] = {
    {"wav", nullptr, FormatKind::kAudio, platform::AudioFormat::kWav, {}, true, true},
    {"flac", nullptr, FormatKind::kAudio, platform::AudioFormat::kFlac, {}, true, true},
    {"ogg", nullptr, FormatKind::kAudio, platform::AudioFormat::kOgg, {}, true, true},
    {"mid", "midi", FormatKind::kMidi, {}, {}, false, false},
    {"rtttl", nullptr, FormatKind::kText, {}, TextFormat::kRtttl, false, false},
    {"bas", nullptr, FormatKind::kText, {}, TextFormat::kBas, false, false},
    {"beep", nullptr, FormatKind::kText, {}, TextFormat::kBeep, false, false},
    {"grub", nullptr, FormatKind::kText, {}, TextFormat::kGrub, false, false},
    {"lmp", nullptr, FormatKind::kGameSound, {}, TextFormat::kLmp, false, false},
    {"pcs", nullptr, FormatKind::kGameSound, {}, TextFormat::kPcs, false, false},
    {"wad", nullptr, FormatKind::kGameSound, {}, TextFormat::kWad, false, false},
};

/// The format of a --format name (as written in the table, lower case);
/// null for none.
const OutputFormat* FormatNamed(std::string_view name);
/// The format a file name asks for by its extension (any case, the alias
/// too); null for none.
const OutputFormat* FormatOfPath(std::string_view path);

/// What a list of formats shows of each row.
enum class FormatShown { kName, kExtension };
/// The formats' names or extensions in an English list, "wav, flac or ogg"
/// or ".wav, .flac or .ogg": every format, or those whose flag only is set
/// (&OutputFormat::takes_loop: the formats that take --loop).
std::string FormatList(FormatShown shown, bool OutputFormat::*only = nullptr);
