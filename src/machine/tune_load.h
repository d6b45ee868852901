// Where a tune comes from: a ".MUS" source is compiled, a ".PLW" file (what
// an earlier compile saved) is loaded as it is, and a tune of another kind (a
// MIDI file, a ringtone, BASIC music) is first made into a ".MUS" text by its
// import, which the compile then reads. Each fills the target's table and
// count, with the same kind of lines in its log, so everything after (the
// console, the trace, the render, the export, the listing) works alike on
// all. Standard input ("-") may hold any of them, and a file of any name a
// ".PLW": a ".PLW" is known by its header.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/compile.h"
#include "importers/source_import.h"
#include "tune/phase.h"

/// What the load of a tune found beside its phases.
struct LoadedSource {
  /// The host path at which the source was found on the disk; empty when it
  /// was not found, or read from standard input. What an editor opens.
  std::string found_at;
  /// The ".MUS" text made from a tune of another kind (imported): the map
  /// and the listing read it again in place of the source.
  bool imported = false;
  std::string imported_text;
};

struct LoadSettings {
  CompileSettings compile;
  ImportSettings import;
};

/// True for a name whose extension is ".PLW" (any case).
bool IsMusicFileName(std::string_view name);
/// True for a ".PLW" file: by its name's extension, or a file of another
/// name whose bytes begin with the ".PLW" header.
bool IsMusicFileSource(std::string_view name);

/// Loads the tune of the source name into the target: LoadMusicFile for a
/// ".PLW" file (by its name, or a file or standard input that begins with
/// its header), the import
/// and then the compile for a tune of another kind, the compile for a
/// ".MUS" source, its ".PLW" where the settings say. Standard input that
/// looks like a ".PLW" file with a broken header (its first 19 bytes a
/// ".PLW"'s with one or two wrong) is refused with one error line.
bool LoadTuneInto(const std::string& source_name, const CompileTarget& target,
                  const LoadSettings& settings, LoadedSource* loaded = nullptr);

/// The source line of each phase of the tune in PhaseTable, as its load left
/// it (all 0 for a ".PLW" file, which holds no lines).
extern uint32_t PhaseLine[kPhaseTableSize];
/// The labels of the tune in PhaseTable, in their order (none for a ".PLW"
/// file): what a play range from ":LABEL" names.
extern std::vector<LabelEntry> RunLabels;

/// The target of the run's tune: PhaseTable (allocated if the start-up has
/// not), PhaseCount, PhaseLine and RunLabels, the log as given (the screen's log window
/// by default), no findings.
CompileTarget RunTuneTarget(CompileLog* log = &ScreenLog());

/// The import settings of the run's loads (the command line's), and the
/// load of its tune into RunTuneTarget with them.
void SetRunImportSettings(const ImportSettings& settings);
const ImportSettings& RunImportSettings();
bool LoadTune(const std::string& source_name, const MusicOutput& output = {});

/// Compiles the source into PhaseTable and PhaseCount, its ".PLW" beside it,
/// the log in the screen's log window: the console's compile.
bool CompileSource(std::string source_name);
