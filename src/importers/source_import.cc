#include "importers/source_import.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "compiler/diagnostics.h"
#include "importers/abc_reader.h"
#include "importers/melody.h"
#include "importers/play_reader.h"
#include "importers/rtttl_reader.h"
#include "importers/source_kind.h"
#include "importers/tune_text.h"

namespace {

// The import's one error: the log line and the diagnostic (at its place in a
// text source).
ImportedTune Refuse(ImportedTune made, const SourceError& e) {
  made.ok = false;
  made.made = false;
  made.findings.push_back(
      KeepDiagnostic(Diagnostic{DiagnosticKind::kError, e.line, e.column, e.text}));
  std::string where;
  if (e.line != 0) where = " in line " + std::to_string(e.line);
  made.log.push_back("! ERROR: " + e.text + where);
  return made;
}

ImportedTune Refuse(ImportedTune made, std::string text) {
  return Refuse(std::move(made), SourceError{0, 0, std::move(text)});
}

void Find(ImportedTune* made, DiagnosticKind kind, std::string_view text) {
  made->findings.push_back(KeepDiagnostic(Diagnostic{kind, 0, 0, text}));
}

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

MelodyRead ReadKind(SourceKind kind, std::string_view bytes, const ImportSettings& settings,
                    int64_t cut_tick) {
  switch (kind) {
    case SourceKind::kMidi: {
      MidiChoice midi = settings.midi;
      midi.cut_tick = cut_tick;
      return ReadMidi(bytes, midi);
    }
    case SourceKind::kRtttl:
      return ReadRtttl(bytes);
    case SourceKind::kBasic:
      return ReadBasicPlay(bytes);
    case SourceKind::kAbc:
      return ReadAbc(bytes, {settings.abc_tune, settings.abc_voice});
    default:
      return ReadPlayString(bytes);
  }
}

}  // namespace

bool ReadImportFile(const std::string& host_path, platform::MappedFile* file, std::string* why) {
  bool whole = false;
  return file->Open(host_path, kMaxImportBytes + 1, &whole, why);
}

ImportedTune ImportTune(std::string_view bytes, SourceKind kind, std::string_view shown,
                        const ImportSettings& settings) {
  ImportedTune made;
  if (kind == SourceKind::kUnknown) kind = SourceKindOfBytes(bytes);
  if (kind == SourceKind::kNoTune) {
    return Refuse(std::move(made),
                  "this is no tune: not a .MUS source, a MIDI file, an ABC tune, an RTTTL "
                  "ringtone or BASIC PLAY music (a beep or GRUB script, an audio file, a "
                  "compressed file are what a render writes, not what it reads)");
  }
  if (kind != SourceKind::kMidi && !settings.midi_option.empty()) {
    return Refuse(std::move(made), settings.midi_option + " is for a MIDI file");
  }
  if (kind != SourceKind::kAbc && !settings.abc_option.empty()) {
    return Refuse(std::move(made),
                  settings.abc_option + " " +
                      (settings.abc_option == "--voice" ? settings.abc_voice : "N") +
                      " is for an ABC tune");
  }
  if (kind == SourceKind::kMus) {
    if (!settings.import_option.empty()) {
      return Refuse(std::move(made), settings.import_option +
                                         " is for a tune from elsewhere (MIDI, ABC, RTTTL, PLAY)");
    }
    return made;
  }
  if (bytes.size() > kMaxImportBytes)
    return Refuse(std::move(made), "the file is larger than 8 MB");
  made.log.push_back("- Reading " + std::string(SourceKindName(kind)) + ".");
  TuneSettings tune;
  tune.lowest = settings.lowest;
  tune.legato = settings.legato;
  tune.transpose_given = settings.transpose_given;
  tune.transpose = settings.transpose;
  if (settings.seconds > 0) tune.cut_tick = FirstTickFrom(settings.seconds);
  MelodyRead read = ReadKind(kind, bytes, settings, tune.cut_tick);
  if (!read.ok()) return Refuse(std::move(made), read.error);
  const TuneText text = MakeTuneText(std::move(read.melody), tune);
  for (const std::string& w : read.warnings) Find(&made, DiagnosticKind::kWarning, w);
  for (const std::string& w : text.warnings) Find(&made, DiagnosticKind::kWarning, w);
  for (const std::string& n : read.notes) Find(&made, DiagnosticKind::kNote, n);
  for (const std::string& n : text.notes) Find(&made, DiagnosticKind::kNote, n);
  if (!text.error.empty()) return Refuse(std::move(made), text.error);

  // The source: comments on where it came from and what was done, then the
  // statements.
  std::string& out = made.text;
  out += Comment(std::string(shown) + ", made into a .MUS source by DEZAZUR");
  for (const std::string& h : read.header) out += Comment(h);
  for (const std::string& h : text.header) out += Comment(h);
  if (settings.seconds > 0 && (settings.seconds_given || !text.notes.empty())) {
    char cut[64];
    std::snprintf(cut, sizeof cut, "cut at %g s (--seconds)", settings.seconds);
    out += Comment(cut);
  }
  for (const std::string& w : read.warnings) out += Comment("warning: " + w);
  for (const std::string& n : read.notes) out += Comment(n);
  for (const std::string& w : text.warnings) out += Comment("warning: " + w);
  out += text.statements;
  made.made = true;
  return made;
}
