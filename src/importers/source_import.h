// Tunes from elsewhere as sources: a MIDI file, an RTTTL ringtone or BASIC
// PLAY music, known by its extension or (standard input, a name of no known
// extension) by its bytes, becomes a ".MUS" source text in memory, which the
// compile then reads in place of the file (SetSourceImporter, compile.h). So
// every mode takes such a file, with the compile's own log, diagnostics and
// limits; the text opens with comments on where it came from and what the
// conversion did, and every approximation is a warning of the diagnostics.
#pragma once

#include <string>

#include "importers/midi_reader.h"

struct ImportSettings {
  MidiChoice midi;               // --channel, --track
  bool lowest = false;           // --voice lowest
  bool transpose_given = false;  // --transpose N
  int transpose = 0;
  double seconds = 0;  // --seconds S: the import ends there; 0: no end
  // The first option given that a kind of source has no use for: one of
  // --channel, --track, --voice (only a MIDI file has voices) and one of
  // --transpose and --seconds (outside --render, a .MUS source has none).
  std::string midi_option;
  std::string import_option;
};

/// The settings of the imports from now on.
void SetImportSettings(const ImportSettings& settings);

/// Installs the import in the compile: from now on every compile reads a
/// tune of another kind through it.
void InstallTuneImport();

/// The largest file an import reads.
constexpr size_t kMaxImportBytes = 8u << 20;
