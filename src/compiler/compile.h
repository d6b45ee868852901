// The music compiler: a ".MUS" source in two passes to a table of phases
// and the ".PLW" file.
//
// Pass 1 reads the source and gives every label the index of the phase that
// follows it, so pass 2, reading the source again from its start, resolves
// jumps forwards and backwards alike. A file on disk is read line by line
// both times and never held whole; standard input, an editor's buffer and a
// source made from a tune of another kind are read from memory. Progress
// lines ("- ...", "* Saving") and the first error ("! ERROR: ...") go to the
// target's log; the compile stops at the first error. Everything a compile
// makes goes to the target its caller gives (compiler/compile_target.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "compiler/compile_target.h"
#include "tune/phase.h"

/// Where a compile puts its ".PLW" file: beside the source, at a path of the
/// user's choosing, or nowhere (a run that only plays the music: the trace
/// and the render).
struct MusicOutput {
  bool save = true;
  std::string path;  // a host path; empty: beside the source; "-": standard output
};

struct CompileSettings {
  MusicOutput output;
  /// -Werror: a compile that gave a warning fails (before its file is saved).
  bool werror = false;
  /// A source larger than this is refused unread, with the error line
  /// "! ERROR: File NAME too large (more than 16 MiB)"; 0: no bound.
  int64_t max_source_bytes = 0;
  /// The ".PLW" of a source read from standard input goes to standard output
  /// (the log line "* Saving STDOUT"); without it standard input has no
  /// folder to save beside.
  bool stdin_plw_to_output = false;
};

/// The largest source a recompile reads: 65536 lines of the 255 characters a
/// line is read to, with their line ends, is 16 MiB; the 2000 phases a tune
/// holds take 2000 such lines at most, so no tune a person writes comes
/// near it, while reading it twice takes a fraction of a second.
constexpr int64_t kMaxRecompileSourceBytes = int64_t{16} << 20;

/// One compile, in the steps a tune of another kind needs between them: the
/// source opened (Open), then, for a MIDI file, a ringtone or BASIC music,
/// the ".MUS" text its import made read in its place (ReadInstead, with the
/// import's lines and findings), then the passes and the save (Run). Only
/// one compile runs at a time; its working state (the open source, the
/// labels, the counters) lives from Open to the end of the object.
class SourceCompile {
 public:
  SourceCompile(const CompileTarget& target, const CompileSettings& settings);
  ~SourceCompile();
  SourceCompile(const SourceCompile&) = delete;
  SourceCompile& operator=(const SourceCompile&) = delete;

  /// Opens the source, a DOS name (".MUS" is added when the last part of the
  /// path has no dot); "-" is standard input, read whole into memory first,
  /// and named STDIN in the log. Writes "- Opening NAME"; false after the
  /// one error line (not found, cannot be opened, too large).
  bool Open(std::string source_name);
  /// Opens a source held in memory (an editor's buffer) under the name given,
  /// as a file holding the bytes would be; nothing is saved.
  void OpenText(std::string name, std::string_view text);

  /// The host path where the open found the source; empty for standard input
  /// or a text in memory, or when it found none.
  const std::string& found_at() const;
  /// The source's name as the compile formed it (its default extension
  /// added), or standard input's name.
  const std::string& name() const;
  /// True when the source is standard input (its bytes are
  /// platform::StandardInputBytes()).
  bool from_standard_input() const;

  /// A line of the log, and a finding, of a step run between Open and Run
  /// (an import): a warning counts for -Werror as the compile's own.
  void Log(std::string_view line);
  void Find(const KeptDiagnostic& finding);
  /// The target's log and findings (null: the checks do not run).
  bool diagnosing() const;

  /// Reads `text`, a ".MUS" source made from the tune of another kind that
  /// was opened, in place of the source's own bytes.
  void ReadInstead(std::string text);

  /// The passes, then the ".PLW" where the settings say (without a save the
  /// log has no "* Saving" line). True when target entries 1..count hold the
  /// music and the file is written; false after exactly one error line, the
  /// count unchanged.
  bool Run();

 private:
  bool opened_ = false;
};

/// A compile from one entry: Open, then Run.
bool CompileMusic(std::string source_name, const CompileTarget& target,
                  const CompileSettings& settings);
/// A compile of a source held in memory (an editor's buffer): the bytes
/// compiled as a file holding them would be, with the same log lines and
/// diagnostics, "- Opening " naming `name`; nothing is read from disk and
/// nothing saved.
bool CompileText(std::string name, std::string_view text, const CompileTarget& target,
                 bool werror = false);

/// The default-extension rule: ".MUS" after a name whose last part (after
/// the last \, / or :) has no dot, so ..\SONG and ./SONG become SONG.MUS in
/// their folders while SONG. and SONG.TXT stay; the name is cut to 255
/// characters before and after.
std::string WithDefaultExtension(std::string name);
/// True when the name, with its default extension, fits that cut (a DOS
/// string of 255 characters): a longer one would name another file.
bool SourceNameFits(std::string_view name);
