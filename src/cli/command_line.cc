#include "cli/command_line.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "compiler/compile.h"
#include "importers/source_import.h"
#include "machine/play_range.h"
#include "machine/tune_load.h"
#include "platform/files/dos_path.h"
#include "platform/files/standard_input.h"
#include "platform/sound/audio_file.h"
#include "toolkit/text.h"
#include "writers/formats.h"

const char kHelpText[] =
    "Usage: dezazur [OPTIONS] SOURCE    compile SOURCE (.MUS added when it has no extension)\n"
    "                                   and play it in the full-screen console\n"
    "       dezazur MODE [OPTIONS] SOURCE\n"
    "\n"
    "Options may come before or after the source name; -- ends them (for a name that\n"
    "begins with -). One source file a run.\n"
    "\n"
    "Modes (one at most):\n"
    "  --compile          compile only: the log on standard error, the .PLW file written;\n"
    "                     exit code 0 on success, 1 when the compile failed\n"
    "  --pas              compile, then write the example Pascal program (.PAS)\n"
    "  --c                compile, then write the tune as a C header (.H) for plw.h\n"
    "                     and the tick player of firmware (plima_tick.h)\n"
    "  --trace N          compile, then play N ticks on a virtual clock and print one line\n"
    "                     per tick: tick position ticks_left playing speed tone line\n"
    "                     (no .PLW)\n"
    "  --render OUT       compile, then render the tune to the audio file OUT\n"
    "                     (.wav 16-bit PCM, .flac or .ogg), faster than real time, or\n"
    "                     to the Standard MIDI File OUT (.mid), or played out as an RTTTL\n"
    "                     ringtone (.rtttl), a BASIC PLAY program (.bas), a beep script\n"
    "                     (.beep) or a GRUB_INIT_TUNE line (.grub), or as a PC-speaker\n"
    "                     sound of DOS games: a Doom lump (.lmp), a PWAD of it (.wad),\n"
    "                     an id/Apogee sound (.pcs); OUT - is standard output;\n"
    "                     no .PLW is written\n"
    "  --list             write the tune as a .MUS source on standard output\n"
    "  --exe OUT          compile, then build the example Pascal program (the .PAS of\n"
    "                     --pas) with the DOS toolchain into the DOS program OUT (.EXE);\n"
    "                     without the toolchain, fill the tune into the ready DOS player\n"
    "  --lsp              serve the Language Server Protocol on standard input and output,\n"
    "                     for editors (no SOURCE: the editor sends the documents)\n"
    "\n"
    "SOURCE is a .MUS source or a .PLW file; - reads it from standard input. The log of a\n"
    "mode goes to standard error, its data (trace, listing, --render -) to standard output.\n"
    "A MIDI file (.mid, .midi), an RTTTL ringtone (.rtttl, .rtx) or BASIC PLAY music (.bas,\n"
    ".play) is made into a .MUS source first (--list shows it).\n"
    "\n"
    "Options:\n"
    "  -o, --output FILE  where --compile writes the .PLW file, --pas the .PAS file,\n"
    "                     --c the .H file\n"
    "                     (default: beside the source)\n"
    "  --format F         the format of --render -: wav, flac, ogg, mid, rtttl, bas,\n"
    "                     beep, grub, lmp, pcs or wad\n"
    "  --watch            (console) recompile on every save of SOURCE and play the new\n"
    "                     tune on; a failed compile keeps the old one playing\n"
    "  --map              (--compile) print the phase table: phase line statement\n"
    "  --seconds S        the longest render in seconds (default 600); a tune from\n"
    "                     elsewhere is cut there in every mode\n"
    "  --loop             (--render to .wav, .flac or .ogg) a tune that plays for ever\n"
    "                     as its intro and one pass of its loop, tagged for seamless\n"
    "                     looping (LOOPSTART/LOOPLENGTH, a WAV smpl chunk)\n"
    "  --rate HZ          the render's sample rate, 8000 to 192000 (default 48000);\n"
    "                     FLAC above 65535 only in steps of 10\n"
    "  --begin B          the play range's first phase (--trace, --render, the console):\n"
    "                     a phase number, :LABEL or @LINE (the first phase from that line)\n"
    "  --end E            the play range's last phase, as --begin\n"
    "                     (--trace and --render start at B as the tune sounds there:\n"
    "                     its speed, registers and repeats as playing from the start\n"
    "                     leaves them)\n"
    "  --once             (--trace, --render) play the range once: passing its end\n"
    "                     stops the tune instead of going on at its begin\n"
    "  --channel N        the MIDI channel that plays, 1 to 16 (default: the one with the\n"
    "                     most notes, never the drums of channel 10)\n"
    "  --track N          only the MIDI file's track N (default: every track)\n"
    "  --voice lowest     the lowest note at each moment (default: highest)\n"
    "  --transpose N      move an imported tune's notes by N semitones (default: the\n"
    "                     whole octaves that fit the most notes into the player's six)\n"
    "  -q, --quiet        (batch modes) no log and no warnings: errors only\n"
    "  -Werror            (batch modes) a warning fails the compile (exit code 1)\n"
    "  --speaker          play the console run through the kernel's PC speaker\n"
    "                     (/dev/input/by-path/platform-pcspkr-event-spkr), not the\n"
    "                     sound device\n"
    "  --speaker-device PATH  the PC speaker's event device at PATH (implies --speaker)\n"
    "  -h, --help         show this text\n"
    "  -V, --version      show the program's name and version\n"
    "\n"
    "The batch modes write the compile's errors and warnings on standard error as\n"
    "FILE:LINE:COLUMN: error|warning|note: TEXT.\n";

const char kVersionText[] = "dezazur " DEZAZUR_VERSION " (the Plima_List_Compiler)\n";

namespace {

// Whole numbers in their full range: a value that does not fit is refused,
// never cut.
bool ParseInt(const char* text, int64_t lo, int64_t hi, int64_t* value) {
  if (text == nullptr || *text == '\0') return false;
  errno = 0;
  char* end = nullptr;
  const long long v = std::strtoll(text, &end, 10);
  if (errno != 0 || *end != '\0' || v < lo || v > hi) return false;
  *value = v;
  return true;
}

bool ParseSeconds(const char* text, double* value) {
  if (text == nullptr || *text == '\0') return false;
  errno = 0;
  char* end = nullptr;
  const double v = std::strtod(text, &end);
  if (errno != 0 || *end != '\0' || !std::isfinite(v) || !(v > 0)) return false;
  *value = v;
  return true;
}

constexpr int64_t kMaxInt = std::numeric_limits<int64_t>::max();

// The --format names, for the message of a value that is none of them.
const char* FormatNames() {
  static const std::string names = FormatList(FormatShown::kName);
  return names.c_str();
}

// A play-range bound: a phase number in the full range, or a label or line,
// resolved after the compile.
bool TakeRangeBound(const char* text) {
  int64_t phase;
  if (text[0] == ':' || text[0] == '@') return IsRangeBound(text);
  return ParseInt(text, 0, kMaxInt, &phase);
}

// Where an option may be used: in the console run, in the batch modes (each
// a bit).
enum Uses : unsigned {
  kInConsole = 1u << static_cast<int>(RunMode::kConsole),
  kInCompile = 1u << static_cast<int>(RunMode::kCompile),
  kInPas = 1u << static_cast<int>(RunMode::kPas),
  kInTrace = 1u << static_cast<int>(RunMode::kTrace),
  kInRender = 1u << static_cast<int>(RunMode::kRender),
  kInList = 1u << static_cast<int>(RunMode::kList),
  kInC = 1u << static_cast<int>(RunMode::kC),
  kInExe = 1u << static_cast<int>(RunMode::kExe),
  kInBatch = kInCompile | kInPas | kInTrace | kInRender | kInList | kInC | kInExe,
  kAnywhere = kInConsole | kInBatch,
};

struct OptionRow {
  const char* name;   // the long name, "--..."
  char letter;        // the short name's letter, 0 for none
  RunMode mode;       // the mode it chooses; kConsole for a plain option
  unsigned uses;      // where a plain option may be used
  const char* needs;  // what its value is, for the message; null: no value
  // Takes the value (null when the option has none); false: it is refused.
  bool (*take)(Options* o, const char* value);
};

const OptionRow kOptions[] = {
    {"--help", 'h', RunMode::kHelp, 0, nullptr, nullptr},
    {"--version", 'V', RunMode::kVersion, 0, nullptr, nullptr},
    {"--compile", 0, RunMode::kCompile, 0, nullptr, nullptr},
    {"--pas", 0, RunMode::kPas, 0, nullptr, nullptr},
    {"--c", 0, RunMode::kC, 0, nullptr, nullptr},
    {"--trace", 0, RunMode::kTrace, 0, "a number of ticks",
     [](Options* o, const char* v) { return ParseInt(v, 0, kMaxInt, &o->trace_ticks); }},
    {"--render", 0, RunMode::kRender, 0, "an output file",
     [](Options* o, const char* v) {
       o->output = v;
       return !o->output.empty();
     }},
    {"--list", 0, RunMode::kList, 0, nullptr, nullptr},
    {"--exe", 0, RunMode::kExe, 0, "an output file",
     [](Options* o, const char* v) {
       o->output = v;
       return !o->output.empty();
     }},
    {"--lsp", 0, RunMode::kLsp, 0, nullptr, nullptr},
    {"--format", 0, RunMode::kConsole, kInRender, FormatNames(),
     [](Options* o, const char* v) {
       o->format = v;
       return FormatNamed(o->format) != nullptr;
     }},
    {"--seconds", 0, RunMode::kConsole, kAnywhere, "a finite number of seconds above 0",
     [](Options* o, const char* v) { return o->seconds_given = ParseSeconds(v, &o->seconds); }},
    {"--channel", 0, RunMode::kConsole, kAnywhere, "a MIDI channel from 1 to 16",
     [](Options* o, const char* v) {
       int64_t n;
       if (!ParseInt(v, 1, 16, &n)) return false;
       o->channel = static_cast<int>(n);
       return true;
     }},
    {"--track", 0, RunMode::kConsole, kAnywhere, "a MIDI track from 1 to 65535",
     [](Options* o, const char* v) {
       int64_t n;
       if (!ParseInt(v, 1, 65535, &n)) return false;
       o->track = static_cast<int>(n);
       return true;
     }},
    {"--voice", 0, RunMode::kConsole, kAnywhere, "highest or lowest",
     [](Options* o, const char* v) {
       o->voice_lowest = std::strcmp(v, "lowest") == 0;
       return o->voice_lowest || std::strcmp(v, "highest") == 0;
     }},
    {"--transpose", 0, RunMode::kConsole, kAnywhere, "a number of semitones from -127 to 127",
     [](Options* o, const char* v) {
       int64_t n;
       if (!ParseInt(v, -127, 127, &n)) return false;
       o->transpose = static_cast<int>(n);
       return o->transpose_given = true;
     }},
    {"--rate", 0, RunMode::kConsole, kInRender, "a sample rate from 8000 to 192000",
     [](Options* o, const char* v) {
       return o->rate_given = ParseInt(v, 8000, 192000, &o->rate_hz);
     }},
    {"--begin", 0, RunMode::kConsole, kInConsole | kInTrace | kInRender,
     "a phase number, :LABEL or @LINE",
     [](Options* o, const char* v) {
       o->begin = v;
       return TakeRangeBound(v);
     }},
    {"--end", 0, RunMode::kConsole, kInConsole | kInTrace | kInRender,
     "a phase number, :LABEL or @LINE",
     [](Options* o, const char* v) {
       o->end = v;
       return TakeRangeBound(v);
     }},
    {"--once", 0, RunMode::kConsole, kInTrace | kInRender, nullptr,
     [](Options* o, const char*) { return o->once = true; }},
    {"--output", 'o', RunMode::kConsole, kInCompile | kInPas | kInC, "an output file",
     [](Options* o, const char* v) {
       o->output = v;
       return !o->output.empty();
     }},
    {"--quiet", 'q', RunMode::kConsole, kInBatch, nullptr,
     [](Options* o, const char*) { return o->quiet = true; }},
    {"--speaker", 0, RunMode::kConsole, kInConsole, nullptr,
     [](Options* o, const char*) { return o->speaker = true; }},
    {"--speaker-device", 0, RunMode::kConsole, kInConsole, "a device path",
     [](Options* o, const char* v) {
       o->speaker = true;
       o->speaker_device = v;
       return !o->speaker_device.empty();
     }},
    {"-Werror", 0, RunMode::kConsole, kInBatch, nullptr,
     [](Options* o, const char*) { return o->werror = true; }},
    {"--map", 0, RunMode::kConsole, kInCompile, nullptr,
     [](Options* o, const char*) { return o->map = true; }},
    {"--loop", 0, RunMode::kConsole, kInRender, nullptr,
     [](Options* o, const char*) { return o->loop = true; }},
    {"--watch", 0, RunMode::kConsole, kInConsole, nullptr,
     [](Options* o, const char*) { return o->watch = true; }},
};

const OptionRow* FindOption(std::string_view arg) {
  for (const OptionRow& row : kOptions) {
    if (arg == row.name) return &row;
    if (row.letter != 0 && arg.size() == 2 && arg[0] == '-' && arg[1] == row.letter) return &row;
  }
  return nullptr;
}

const char* ModeName(RunMode mode) {
  for (const OptionRow& row : kOptions) {
    if (row.mode == mode) return row.name;
  }
  return "the console";
}

// An argument that is an option: "-x" or "--xyz"; "-" alone is a name.
bool IsOption(std::string_view arg) { return arg.size() >= 2 && arg[0] == '-'; }

}  // namespace

ImportSettings ImportSettingsOf(const Options& o) {
  ImportSettings s;
  s.midi.channel = o.channel;
  s.midi.track = o.track;
  s.lowest = o.voice_lowest;
  s.transpose_given = o.transpose_given;
  s.transpose = o.transpose;
  if (o.seconds_given) s.seconds = o.seconds;
  if (o.channel != 0) {
    s.midi_option = "--channel";
  } else if (o.track != 0) {
    s.midi_option = "--track";
  } else if (o.voice_lowest) {
    s.midi_option = "--voice";
  }
  if (o.transpose_given) {
    s.import_option = "--transpose";
  } else if (o.seconds_given && o.mode != RunMode::kRender) {
    s.import_option = "--seconds";
  }
  return s;
}

void SetImportOptions(const Options& options) { SetRunImportSettings(ImportSettingsOf(options)); }

ConsoleRun ConsoleRunOf(const Options& o) {
  return {.source = o.source,
          .source_given = o.source_given,
          .speaker = o.speaker,
          .speaker_device = o.speaker_device,
          .watch = o.watch,
          .begin = o.begin,
          .end = o.end,
          .import = ImportSettingsOf(o)};
}

Options ParseOptions(int argc, char** argv) {
  Options o;
  auto bad = [&o](std::string why) {
    o.mode = RunMode::kBadUsage;
    o.error = std::move(why);
    return o;
  };
  std::string used[sizeof kOptions / sizeof kOptions[0]];  // plain options given, by row
  // Options and names in any order, as GNU tools take them: every argument
  // that is no option, and every one after "--", is a name.
  std::vector<std::string_view> names;
  bool options_ended = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (options_ended || !IsOption(arg)) {
      names.push_back(arg);
      continue;
    }
    if (arg == "--") {
      options_ended = true;
      continue;
    }
    const OptionRow* row = FindOption(arg);
    if (row == nullptr) return bad("unknown option " + CutForMessage(arg));
    const char* value = nullptr;
    if (row->needs != nullptr) {
      value = i + 1 < argc ? argv[i + 1] : nullptr;
      if (value == nullptr || !row->take(&o, value)) {
        return bad(std::string(row->name) + " needs " + row->needs);
      }
      ++i;
    } else if (row->take != nullptr) {
      row->take(&o, nullptr);
    }
    if (row->mode == RunMode::kHelp || row->mode == RunMode::kVersion) {
      o.mode = row->mode;
      return o;
    }
    if (row->mode != RunMode::kConsole) {
      if (o.mode != RunMode::kConsole && o.mode != row->mode) {
        return bad(std::string(ModeName(o.mode)) + " and " + row->name +
                   " exclude each other: one mode at a time");
      }
      o.mode = row->mode;
    } else {
      used[row - kOptions] = row->name;
    }
  }
  // One source a run: a second name is a mistake, never silently dropped.
  if (names.size() > 1) {
    return bad("one source file at a time: " + std::string(names[1]) + " after " +
               std::string(names[0]));
  }
  // A plain option given where it does nothing is an error, not ignored.
  const unsigned mode_bit = 1u << static_cast<int>(o.mode);
  for (size_t r = 0; r < sizeof kOptions / sizeof kOptions[0]; ++r) {
    if (!used[r].empty() && (kOptions[r].uses & mode_bit) == 0) {
      return bad(used[r] + " does nothing in " +
                 (o.mode == RunMode::kConsole ? std::string("the console run")
                                              : std::string(ModeName(o.mode))));
    }
  }
  if (o.mode == RunMode::kCompile && o.output == "-" && o.map) {
    return bad("-o - and --map would both write to standard output");
  }
  if (o.mode == RunMode::kRender) {
    // The format of a named file is its extension's; standard output has none.
    if (o.output == "-" && o.format.empty()) return bad("--render - needs --format");
    if (o.output != "-" && !o.format.empty()) {
      return bad("--format is for --render - (a named file takes its extension's format)");
    }
    // The format of the file must hold the rate (FLAC: above 65535 Hz only
    // in steps of 10 Hz), checked before anything is compiled or written.
    const OutputFormat* format = o.output == "-" ? FormatNamed(o.format) : FormatOfPath(o.output);
    std::string why;
    if (format != nullptr && format->takes_rate &&
        !platform::AudioRateAllowed(format->audio, o.rate_hz, &why)) {
      return bad("--rate " + std::to_string(o.rate_hz) + ": " + why);
    }
    // A loop is tagged, and a rate chosen, in files of samples only.
    if (o.loop && (format == nullptr || !format->takes_loop)) {
      return bad("--loop is for a " +
                 FormatList(FormatShown::kExtension, &OutputFormat::takes_loop) + " render");
    }
    if (o.rate_given && (format == nullptr || !format->takes_rate)) {
      return bad("--rate is for a " +
                 FormatList(FormatShown::kExtension, &OutputFormat::takes_rate) + " render");
    }
  }
  if (o.mode == RunMode::kExe && o.output == "-") {
    return bad("--exe writes a DOS program file: name it (not -)");
  }
  if (o.mode == RunMode::kLsp) {
    if (!names.empty()) {
      return bad("--lsp takes no source file name: the editor sends the documents");
    }
    return o;
  }
  o.source_given = !names.empty();
  if (o.source_given) o.source = names[0];
  if (o.source_given && !platform::IsStandardInput(o.source) && !SourceNameFits(o.source)) {
    return bad("the source name is " + std::to_string(o.source.size()) +
               " characters long: a source name holds at most " + std::to_string(kShortStringMax) +
               " (its .MUS included): give it from a nearer folder (cd there first)");
  }
  if (o.mode == RunMode::kConsole) return o;  // the console checks its own parameter
  if (!o.source_given) return bad("missing source file name");
  return o;
}
