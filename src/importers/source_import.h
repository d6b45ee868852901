// Tunes from elsewhere as sources: a MIDI file, an RTTTL ringtone or BASIC
// PLAY music, known by its extension or (standard input, a name of no known
// extension) by its bytes, becomes a ".MUS" source text in memory before the
// compile, which then reads that text in place of the file
// (SourceCompile::ReadInstead). So every mode takes such a file, with the
// compile's own log, diagnostics and limits; the text opens with comments on
// where it came from and what the conversion did, and every approximation is
// a warning of the diagnostics.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "compiler/diagnostics.h"
#include "importers/midi_reader.h"
#include "importers/source_kind.h"
#include "platform/files/mapped_file.h"

struct ImportSettings {
  MidiChoice midi;               // --channel, --track
  bool lowest = false;           // --voice lowest
  bool legato = false;           // --legato
  std::string abc_voice;         // --voice V: an ABC tune's voice (empty: the first)
  int abc_tune = 0;              // --tune N: an ABC file's tune X:N (0: the first)
  bool seconds_given = false;    // --seconds was given (else seconds is the default)
  bool transpose_given = false;  // --transpose N
  int transpose = 0;
  double seconds = 0;  // --seconds S: the import ends there; 0: no end
  // The first option given that a kind of source has no use for: one of
  // --channel and --track (only a MIDI file has channels and tracks), one of
  // --voice NAME and --tune (only an ABC file has named voices and numbered
  // tunes), and one of --transpose, --seconds, --legato and --voice lowest
  // (outside --render, a .MUS source has none).
  std::string midi_option;
  std::string abc_option;
  std::string import_option;
};

/// What an import gives: the ".MUS" source made from the tune, or nothing
/// (a ".MUS" source needs none), its log lines ("- Reading MIDI File.", the
/// one error line "! ERROR: ...") and its findings (the error, and every
/// approximation as a warning), in the order the compile would have shown
/// them.
struct ImportedTune {
  bool ok = true;     // false: the import refused the tune (its error line last)
  bool made = false;  // text holds the source made from the tune
  std::string text;
  std::vector<std::string> log;
  std::vector<KeptDiagnostic> findings;
};

/// The tune in `bytes` (of the kind given; kUnknown: known by the bytes)
/// made into a ".MUS" source, `shown` naming it in the made source's first
/// comment. A ".MUS" source (kMus) gives nothing but is refused when an
/// option for imports was given.
ImportedTune ImportTune(std::string_view bytes, SourceKind kind, std::string_view shown,
                        const ImportSettings& settings);

/// Opens the file at the host path for an import: at most kMaxImportBytes +
/// 1 bytes, a large file mapped (the import touches what it reads), a small
/// one read. False, with the reason, when it cannot be read.
bool ReadImportFile(const std::string& host_path, platform::MappedFile* file, std::string* why);

/// The error of an import whose file another program cut short while it was
/// read (MappedFile::changed).
inline constexpr std::string_view kImportFileChanged = "the file changed while it was read";

/// The largest file an import reads.
constexpr size_t kMaxImportBytes = 8u << 20;
