// The music compiler: a ".MUS" source in two passes to PhaseTable, PhaseCount
// and the ".PLW" file.
//
// Pass 1 reads the source and gives every label the index of the phase that
// follows it, so pass 2, reading the source again from its start, resolves
// jumps forwards and backwards alike. A source file is read line by line from
// the file both times and never held whole; standard input, an editor's text
// and a tune from elsewhere (the .MUS text its importer makes) are read from
// memory. Progress lines ("- ...", "* Saving") and the first error ("! ERROR:
// ...") are written at the cursor in the log window (columns 3..78, rows
// 7..15), which scrolls; the compile stops at the first error.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "compiler/log_window.h"
#include "tune/phase.h"

/// Compiles the source, a DOS name (".MUS" is added when the last part of the
/// path has no dot), and saves the ".PLW" file beside it. True
/// when PhaseTable entries 1..PhaseCount hold the music and the file is
/// written. False after exactly one error line; PhaseCount is then unchanged.
/// Either way the text window is the whole screen again on return. Allocates
/// PhaseTable if the start-up has not (a compile from a file path alone).
/// The name "-" is standard input, read whole into memory first; the log
/// names it STDIN, and its ".PLW" goes to standard output when
/// SetStandardInputPlwToOutput asked so (nowhere else: it has no folder).
bool CompileSource(std::string source_name);

/// Whether the ".PLW" of a source read from standard input is written to
/// standard output (the log line "* Saving STDOUT"); off at start.
void SetStandardInputPlwToOutput(bool on);

/// Where a compile puts its ".PLW" file: beside the source (CompileSource),
/// at a path of the user's choosing, or nowhere (a run that only plays the
/// music: the trace and the render).
struct MusicOutput {
  bool save = true;
  std::string path;  // a host path; empty: beside the source
};
/// CompileSource with the ".PLW" file where `output` says; without a save
/// the log has no "* Saving" line.
bool CompileMusic(std::string source_name, const MusicOutput& output);

/// CompileSource into another table: the phases go to table (entries
/// 1..count; the caller zeroes it first when the entries above must be 0),
/// the count to *count, and the ".PLW" file is saved from there, beside the
/// source. PhaseTable and PhaseCount are not touched, so a player may play
/// on meanwhile (the recompile on save). PhaseLine and the label table are
/// the new compile's.
/// A source above kMaxRecompileSourceBytes is refused at once, unread, with
/// the error line "! ERROR: File NAME too large (more than 16 MiB)": the
/// recompile runs while the console waits for its keys.
bool CompileSourceInto(std::string source_name, PlimaPhase* table, uint16_t* count);

/// The largest source a recompile reads: 65536 lines of the 255 characters a
/// line is read to, with their line ends, is 16 MiB; the 2000 phases a tune
/// holds take 2000 such lines at most, so no tune a person writes comes
/// near it, while reading it twice takes a fraction of a second.
constexpr int64_t kMaxRecompileSourceBytes = int64_t{16} << 20;

/// A tune of another kind in place of a ".MUS" source (a MIDI file, a
/// ringtone, BASIC music), made into a ".MUS" text that the compile then
/// reads as it reads a file, so that every tune gets the same passes,
/// diagnostics and limits. The room that reads those kinds installs itself
/// here at start; without an importer every source is a ".MUS" text.
enum class ImportResult : uint8_t {
  kNotImported,  // a ".MUS" source: the compile reads it as it is
  kImported,     // *text holds the ".MUS" source made from it
  kFailed,       // the importer wrote its one error line (and diagnostic)
};
/// Called with the log window set, after the compile's "- Opening" line, with
/// the source name as the compile formed it and the host path where its open
/// found the file, or standard input's name (and no path), whose bytes are
/// then loaded.
using SourceImporter = ImportResult (*)(const std::string& source_name,
                                        const std::string& host_path, std::string* text);
void SetSourceImporter(SourceImporter importer);
/// The ".MUS" text that the last compile read in place of its source, or
/// null when it read the source itself.
const std::string* ImportedSourceText();
/// CompileSourceInto for a source held in memory (an editor's buffer): the
/// bytes compiled as a file holding them would be, with the same log lines
/// and diagnostics, "- Opening " naming `name`; nothing is read from disk and
/// nothing saved. PhaseLine and the label table are this compile's.
bool CompileText(std::string name, std::string_view text, PlimaPhase* table, uint16_t* count);

/// The default-extension rule: ".MUS" after a name whose last part (after
/// the last \, / or :) has no dot, so ..\SONG and ./SONG become SONG.MUS in
/// their folders while SONG. and SONG.TXT stay; the name is cut to 255
/// characters before and after.
std::string WithDefaultExtension(std::string name);

/// The host path at which the last compile found its source on the disk;
/// empty when it found none or read standard input. What an editor opens.
const std::string& SourceFoundAt();
