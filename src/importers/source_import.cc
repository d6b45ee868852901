#include "importers/source_import.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "compiler/compile.h"
#include "compiler/diagnostics.h"
#include "compiler/log_lines.h"
#include "importers/melody.h"
#include "importers/play_reader.h"
#include "importers/rtttl_reader.h"
#include "importers/source_kind.h"
#include "importers/tune_text.h"
#include "platform/files/binary_file.h"
#include "platform/files/dos_path.h"
#include "platform/files/standard_input.h"

namespace {

ImportSettings settings;

// The import's one error: the log line and the diagnostic (at its place in a
// text source).
ImportResult Refuse(const SourceError& e) {
  Diagnose(DiagnosticKind::kError, e.line, e.column, e.text);
  std::string where;
  if (e.line != 0) where = " in line " + std::to_string(e.line);
  Fail("! ERROR: " + e.text + where);
  return ImportResult::kFailed;
}

ImportResult Refuse(std::string text) { return Refuse(SourceError{0, 0, std::move(text)}); }

// One comment line of the made source: a control character from the file (a
// line end in its name or a ringtone's, the Ctrl-Z that ends a source) would
// end the comment there and what follows would compile; each shows as "?".
std::string Comment(std::string_view text) {
  std::string line = "; ";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    line += byte < 0x20 || byte == 0x7F ? '?' : c;
  }
  return line + '\n';
}

MelodyRead ReadKind(SourceKind kind, std::string_view bytes) {
  switch (kind) {
    case SourceKind::kMidi:
      return ReadMidi(bytes, settings.midi);
    case SourceKind::kRtttl:
      return ReadRtttl(bytes);
    case SourceKind::kBasic:
      return ReadBasicPlay(bytes);
    default:
      return ReadPlayString(bytes);
  }
}

ImportResult ImportTune(const std::string& source_name, const std::string& host_path,
                        std::string* text) {
  const bool from_stdin = platform::IsStandardInput(source_name);
  std::string file_bytes;
  std::string_view bytes;
  SourceKind kind = from_stdin ? SourceKind::kUnknown : SourceKindOfName(source_name);
  if (kind != SourceKind::kMus) {
    if (from_stdin) {
      bytes = platform::StandardInputBytes();
    } else {
      // A first read of what most tunes fit in, a second for the rest: the
      // reader fills what it is allowed to before it reads.
      bool whole = false;
      std::string why;
      for (size_t allowed : {size_t{64} << 10, kMaxImportBytes + 1}) {
        if (!platform::ReadByteFile(host_path, allowed, &file_bytes, &whole, &why)) {
          return Refuse("cannot read the file: " + why);
        }
        if (whole) break;
      }
      bytes = file_bytes;
    }
    if (kind == SourceKind::kUnknown) kind = SourceKindOfBytes(bytes);
  }
  if (kind == SourceKind::kMus) {
    if (!settings.midi_option.empty()) return Refuse(settings.midi_option + " is for a MIDI file");
    if (!settings.import_option.empty()) {
      return Refuse(settings.import_option + " is for a tune from elsewhere (MIDI, RTTTL, PLAY)");
    }
    return ImportResult::kNotImported;
  }
  if (bytes.size() > kMaxImportBytes) return Refuse("the file is larger than 8 MB");
  if (kind != SourceKind::kMidi && !settings.midi_option.empty()) {
    return Refuse(settings.midi_option + " is for a MIDI file");
  }
  Say("- Reading " + std::string(SourceKindName(kind)) + ".");
  MelodyRead read = ReadKind(kind, bytes);
  if (!read.ok()) return Refuse(read.error);
  TuneSettings tune;
  tune.lowest = settings.lowest;
  tune.transpose_given = settings.transpose_given;
  tune.transpose = settings.transpose;
  if (settings.seconds > 0) tune.cut_tick = FirstTickFrom(settings.seconds);
  const TuneText made = MakeTuneText(std::move(read.melody), tune);
  for (const std::string& w : read.warnings) Diagnose(DiagnosticKind::kWarning, 0, 0, w);
  for (const std::string& w : made.warnings) Diagnose(DiagnosticKind::kWarning, 0, 0, w);
  for (const std::string& n : made.notes) Diagnose(DiagnosticKind::kNote, 0, 0, n);
  if (!made.error.empty()) return Refuse(made.error);

  // The source: comments on where it came from and what was done, then the
  // statements.
  const std::string shown =
      from_stdin ? std::string(platform::kStandardInputShown) : platform::ShownName(source_name);
  text->clear();
  *text += Comment(shown + ", made into a .MUS source by DEZAZUR");
  for (const std::string& h : read.header) *text += Comment(h);
  for (const std::string& h : made.header) *text += Comment(h);
  if (settings.seconds > 0) {
    char cut[64];
    std::snprintf(cut, sizeof cut, "cut at %g s (--seconds)", settings.seconds);
    *text += Comment(cut);
  }
  for (const std::string& w : read.warnings) *text += Comment("warning: " + w);
  for (const std::string& w : made.warnings) *text += Comment("warning: " + w);
  *text += made.statements;
  return ImportResult::kImported;
}

}  // namespace

void SetImportSettings(const ImportSettings& s) { settings = s; }

void InstallTuneImport() { SetSourceImporter(&ImportTune); }
