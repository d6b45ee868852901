#include "console/command_line.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "compiler/compile.h"
#include "toolkit/text.h"

std::string SourceName;

std::string NormalisedSourceName(std::string_view parameter) {
  return WithDefaultExtension(UpperStr(parameter));
}

const char kHelpText[] =
    "Usage: dezazur SOURCE              compile SOURCE (.MUS added when it has no extension)\n"
    "                                   and play it in the full-screen console\n"
    "       dezazur [OPTIONS] SOURCE\n"
    "\n"
    "Options (before the source name; -- ends them):\n"
    "  --compile          compile only: the log on standard output, the .PLW file written;\n"
    "                     exit code 0 on success, 1 when the compile failed\n"
    "  --pas              compile, then write the example Pascal program (.PAS)\n"
    "  --trace N          compile, then play N ticks on a virtual clock and print one line\n"
    "                     per tick: tick position ticks_left playing speed tone\n"
    "  --render OUT       compile, then render the tune to the audio file OUT\n"
    "                     (.wav 16-bit PCM, .flac or .ogg), faster than real time\n"
    "  --seconds S        the longest render in seconds (default 600)\n"
    "  --rate HZ          the render's sample rate (default 48000)\n"
    "  --begin B          the play range's first phase (--trace, --render)\n"
    "  --end E            the play range's last phase (--trace, --render)\n"
    "  --help             show this text\n";

namespace {

bool ParseLong(const char* text, long* value) {
  if (text == nullptr || *text == '\0') return false;
  errno = 0;
  char* end = nullptr;
  long v = std::strtol(text, &end, 10);
  if (errno != 0 || *end != '\0') return false;
  *value = v;
  return true;
}

bool ParseDouble(const char* text, double* value) {
  if (text == nullptr || *text == '\0') return false;
  errno = 0;
  char* end = nullptr;
  double v = std::strtod(text, &end);
  if (errno != 0 || *end != '\0') return false;
  *value = v;
  return true;
}

}  // namespace

Options ParseOptions(int argc, char** argv) {
  Options o;
  if (argc < 2 || std::strncmp(argv[1], "--", 2) != 0) return o;  // the classic command line
  bool batch = false;
  int i = 1;
  auto bad = [&o](std::string why) {
    o.mode = RunMode::kBadUsage;
    o.error = std::move(why);
    return o;
  };
  for (; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--") {
      ++i;
      break;
    }
    if (arg.substr(0, 2) != "--") break;  // the source name
    const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
    auto need = [&](bool ok) {
      if (ok) ++i;
      return ok;
    };
    if (arg == "--help") {
      o.mode = RunMode::kHelp;
      return o;
    } else if (arg == "--compile") {
      o.mode = RunMode::kCompile;
    } else if (arg == "--pas") {
      o.mode = RunMode::kPas;
    } else if (arg == "--trace") {
      o.mode = RunMode::kTrace;
      if (!need(ParseLong(value, &o.trace_ticks)) || o.trace_ticks < 0)
        return bad("--trace needs a number of ticks");
    } else if (arg == "--render") {
      o.mode = RunMode::kRender;
      if (value == nullptr) return bad("--render needs an output file");
      o.output = value;
      ++i;
    } else if (arg == "--seconds") {
      if (!need(ParseDouble(value, &o.seconds)) || !(o.seconds > 0))
        return bad("--seconds needs a positive number");
    } else if (arg == "--rate") {
      if (!need(ParseLong(value, &o.rate_hz)) || o.rate_hz < 8000 || o.rate_hz > 192000)
        return bad("--rate needs a sample rate from 8000 to 192000");
    } else if (arg == "--begin") {
      if (!need(ParseLong(value, &o.begin)) || o.begin < 0)
        return bad("--begin needs a phase number");
    } else if (arg == "--end") {
      if (!need(ParseLong(value, &o.end)) || o.end < 0) return bad("--end needs a phase number");
    } else {
      return bad("unknown option " + std::string(arg));
    }
    batch = true;
  }
  if (!batch) {
    // "--" alone: the classic run on what follows.
    o.console_first = i;
    return o;
  }
  if (o.mode == RunMode::kConsole)
    return bad("the options need --compile, --pas, --trace or --render");
  if (i >= argc) return bad("missing source file name");
  o.source = argv[i];
  return o;
}
