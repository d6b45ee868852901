#include "cli/batch.h"

#include <cstdio>

#include "cli/batch_start.h"
#include "cli/dos_exe.h"
#include "cli/render.h"
#include "cli/trace.h"
#include "compiler/compile.h"
#include "compiler/diagnostics.h"
#include "console/program.h"
#include "importers/midi_reader.h"
#include "importers/source_import.h"
#include "machine/source_name.h"
#include "machine/start.h"
#include "platform/files/dos_path.h"
#include "platform/files/standard_input.h"
#include "platform/files/text_file.h"
#include "platform/pc/cp437.h"
#include "platform/process.h"
#include "player/phase_table.h"
#include "toolkit/text.h"
#include "tune/phase.h"
#include "tune/phase_lines.h"
#include "writers/c_header_writer.h"
#include "writers/music_lister.h"
#include "writers/pascal_writer.h"

namespace {

// The name a tune goes by in what a batch mode writes.
std::string ShownName() { return platform::ShownSourceName(SourceName); }

// "-o -": the output is standard output.
bool ToStandardOutput(const std::string& output) { return output == "-"; }

}  // namespace

int RunCompile(const std::string& source, const std::string& output, bool map) {
  if (!output.empty() && !ToStandardOutput(output) && !OutputWritable(output)) return 1;
  // A tune piped in has no folder for its .PLW: without -o it goes to
  // standard output, unless the map goes there.
  const bool compiled = CompileLoggingTo(stderr, source, {true, output}, !map);
  if (!compiled) return 1;
  return map && !PrintPhaseMap(stdout) ? 1 : 0;
}

bool PrintPhaseMap(FILE* out) {
  // A .PLW file holds no lines: only a compile makes the map.
  if (PhaseCount > 0 && PhaseLine[1] == 0) {
    platform::TellUser(ShownName() + ": a .PLW file has no source lines to map");
    return false;
  }
  // The statements are read back from the source, line by line as the
  // compile read them: the map holds only line numbers.
  platform::TextFile file;
  const LoadedSource& loaded = BatchSource();
  const int opened = loaded.imported ? file.OpenMemory(loaded.imported_text)
                     : platform::IsStandardInput(SourceName)
                         ? file.OpenMemory(platform::StandardInputBytes())
                         : file.Open(SourceName);
  if (opened != 0) {
    platform::TellUser(ShownName() + ": cannot read the source again");
    return false;
  }
  uint32_t line = 0;
  uint32_t phase = 1;
  file.ForEachLine(kShortStringMax, [&](std::string_view text) {
    ++line;
    for (; phase <= PhaseCount && PhaseLine[phase] == line; ++phase) {
      size_t start = 0, end = text.size();
      while (start < end && (text[start] == ' ' || text[start] == '\t')) ++start;
      while (end > start && (text[end - 1] == ' ' || text[end - 1] == '\t')) --end;
      std::fprintf(out, "%u %u %s\n", phase, line,
                   platform::Cp437ToUtf8(text.substr(start, end - start)).c_str());
    }
    return phase <= PhaseCount;
  });
  std::fflush(out);
  if (phase <= PhaseCount) {
    platform::TellUser(ShownName() + " changed while it was read");
    return false;
  }
  return !std::ferror(out);
}

namespace {

// An export after the compile: its text to standard output ("-o -", or a
// source from standard input without -o), else its file written (the
// export's own error line, if any, on standard error).
int RunExport(const std::string& source, const std::string& output, const char* what,
              std::string (*text)(const std::string& name),
              bool (*write)(const std::string& name, const std::string& output)) {
  if (!output.empty() && !ToStandardOutput(output) && !OutputWritable(output)) return 1;
  if (!CompileLoggingTo(stderr, source, {})) return 1;
  if (ToStandardOutput(output) || (platform::IsStandardInput(SourceName) && output.empty())) {
    if (platform::WriteStandardOutput(text(ShownName()))) return 0;
    platform::TellUser(std::string("cannot write the ") + what + " to standard output");
    return 1;
  }
  LogToStream(stderr);  // the export's error line, if any
  const bool written = write(SourceName, output);
  StopLogging();
  return written && platform::StandardOutputOk() ? 0 : 1;
}

}  // namespace

int RunPas(const std::string& source, const std::string& output) {
  return RunExport(source, output, "program", PascalProgramText,
                   [](const std::string& name, const std::string& out) {
                     return WritePascalProgram(name, out);
                   });
}

int RunC(const std::string& source, const std::string& output) {
  return RunExport(source, output, "header", CHeaderText, WriteCHeader);
}

int RunList(const std::string& source) {
  // The listing is the output: no .PLW beside the source.
  if (!CompileLoggingTo(stderr, source, {.save = false, .path = ""})) return 1;
  // A tune from elsewhere is listed as the source it was made into.
  if (const LoadedSource& loaded = BatchSource(); loaded.imported) {
    if (platform::WriteStandardOutput(loaded.imported_text)) return 0;
    platform::TellUser("cannot write the listing to standard output");
    return 1;
  }
  const MusicListing listing = ListMusic(ShownName());
  for (const std::string& w : listing.warnings) platform::TellUser("warning: " + w);
  if (!platform::WriteStandardOutput(listing.text)) {
    platform::TellUser("cannot write the listing to standard output");
    return 1;
  }
  return 0;
}

int RunVoices(const std::string& source) {
  platform::MappedFile file;
  std::string why;
  std::string_view bytes;
  const std::string shown = platform::ShownSourceName(source);
  if (platform::IsStandardInput(source)) {
    if (!platform::LoadStandardInput(&why)) {
      platform::TellUser(shown + ": cannot read the file: " + why);
      return 1;
    }
    bytes = platform::StandardInputBytes();
  } else {
    if (!ReadImportFile(platform::HostPath(source), &file, &why)) {
      platform::TellUser(shown + ": cannot read the file: " + why);
      return 1;
    }
    bytes = file.bytes();
  }
  if (!LooksLikeMidi(bytes)) {
    platform::TellUser(shown + ": no MIDI file (--voices lists the voices of a MIDI file)");
    return 1;
  }
  std::string error;
  const std::vector<MidiVoice> voices = ListMidiVoices(bytes, &error);
  if (file.changed()) {
    platform::TellUser(shown + ": " + std::string(kImportFileChanged));
    return 1;
  }
  if (voices.empty()) {
    platform::TellUser(shown + ": " + (error.empty() ? "the MIDI file holds no notes" : error));
    return 1;
  }
  if (!error.empty()) platform::TellUser(shown + ": " + error);
  if (!platform::WriteStandardOutput(MidiVoicesText(voices))) {
    platform::TellUser("cannot write the voices to standard output");
    return 1;
  }
  return 0;
}

int RunBatch(const Options& options) {
  SetImportOptions(options);
  SetBatchQuiet(options.quiet);
  SetBatchWarningsAreErrors(options.werror);
  switch (options.mode) {
    case RunMode::kCompile:
      return RunCompile(options.source, options.output, options.map);
    case RunMode::kPas:
      return RunPas(options.source, options.output);
    case RunMode::kList:
      return RunList(options.source);
    case RunMode::kVoices:
      return RunVoices(options.source);
    case RunMode::kC:
      return RunC(options.source, options.output);
    case RunMode::kExe:
      return RunExe(options.source, options.output);
    case RunMode::kTrace:
      return RunTrace(options.trace_ticks, options.source, options.begin, options.end,
                      options.once);
    case RunMode::kRender:
    default:
      return RunRender(options);
  }
}

void RunBatchProgram(int argc, char** argv, const Options& options) {
  platform::StartHost(argc, argv, platform::Session::kBatch);
  StartModules();
  SetProgramCredits();
  platform::Halt(RunBatch(options));
}
