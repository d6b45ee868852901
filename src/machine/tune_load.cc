#include "machine/tune_load.h"

#include "compiler/compile.h"
#include "compiler/log_lines.h"
#include "compiler/log_window.h"
#include "compiler/music_file.h"
#include "importers/source_kind.h"
#include "platform/files/binary_file.h"
#include "platform/files/dos_path.h"
#include "platform/files/standard_input.h"
#include "platform/pc/cp437.h"
#include "player/phase_table.h"
#include "tune/phase_file.h"

uint32_t PhaseLine[kPhaseTableSize];
std::vector<LabelEntry> RunLabels;

namespace {

ImportSettings run_import;

bool EndsWithFold(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() &&
         platform::EqualFoldAscii(s.substr(s.size() - tail.size()), tail);
}

// The first bytes of every ".PLW" file: the length and text of its magic.
constexpr std::string_view kMusicFileStart = kMusicFileHeader.substr(0, 10);

// Standard input that is no source but a ".PLW" file whose header is broken:
// its first bytes, the same in every such file (the header and entry 0, all
// zero), with one or two wrong. (A zero byte alone says nothing: an imported
// kind, a MIDI file, holds them too.)
bool LooksLikeBrokenMusicFile(std::string_view bytes) {
  const size_t header = kMusicFileHeader.size();
  if (bytes.size() < header + kPhaseRecordBytes) return false;
  int wrong = 0;
  for (size_t i = 0; i < header; ++i) wrong += bytes[i] != kMusicFileHeader[i];
  for (size_t i = header; i < header + kPhaseRecordBytes; ++i) wrong += bytes[i] != '\0';
  return wrong <= 2;
}

// A ".PLW" file holds no lines.
bool LoadPhases(std::string_view name, const CompileTarget& target) {
  const bool loaded = LoadMusicFile(name, target);
  if (loaded && target.phase_lines != nullptr) {
    std::fill(target.phase_lines, target.phase_lines + kPhaseTableSize, 0);
  }
  if (loaded && target.labels != nullptr) target.labels->clear();
  return loaded;
}

// The compile, with the import of a tune of another kind between its open
// and its passes: the import's lines and findings stand where the compile
// would have written them.
bool CompileWithImport(const std::string& source_name, const CompileTarget& target,
                       const LoadSettings& settings, LoadedSource* loaded) {
  SourceCompile compile(target, settings.compile);
  const bool opened = compile.Open(source_name);
  loaded->found_at = compile.found_at();
  if (!opened) return false;
  const bool from_stdin = compile.from_standard_input();
  SourceKind kind = from_stdin ? SourceKind::kUnknown : SourceKindOfName(compile.name());
  platform::MappedFile file_bytes;
  std::string_view bytes;
  if (kind != SourceKind::kMus) {
    if (from_stdin) {
      bytes = platform::StandardInputBytes();
    } else {
      std::string why;
      if (!ReadImportFile(compile.found_at(), &file_bytes, &why)) {
        compile.Find(KeepDiagnostic(
            Diagnostic{DiagnosticKind::kError, 0, 0, "cannot read the file: " + why}));
        compile.Log("! ERROR: cannot read the file: " + why);
        return false;
      }
      bytes = file_bytes.bytes();
    }
  }
  const std::string shown =
      from_stdin ? std::string(platform::kStandardInputShown) : platform::ShownName(compile.name());
  ImportedTune made = ImportTune(bytes, kind, shown, settings.import);
  if (file_bytes.changed()) {  // what was read is not the file: nothing of it is said
    const std::string why(kImportFileChanged);
    compile.Find(KeepDiagnostic(Diagnostic{DiagnosticKind::kError, 0, 0, why}));
    compile.Log("! ERROR: " + why);
    return false;
  }
  for (const std::string& line : made.log) compile.Log(line);
  for (const KeptDiagnostic& finding : made.findings) compile.Find(finding);
  if (!made.ok) return false;
  if (made.made) {
    loaded->imported = true;
    loaded->imported_text = made.text;
    compile.ReadInstead(std::move(made.text));
  }
  return compile.Run();
}

}  // namespace

bool IsMusicFileName(std::string_view name) { return EndsWithFold(name, ".PLW"); }

bool IsMusicFileSource(std::string_view name) {
  if (IsMusicFileName(name)) return true;
  // Under another name a ".PLW" file is known by its header, as on
  // standard input: its bytes compiled as text would be nothing but errors.
  std::string head;
  size_t size = 0;
  return !platform::IsStandardInput(name) &&
         platform::ReadBinaryFile(name, kMusicFileStart.size(), &head, &size) == 0 &&
         head == kMusicFileStart;
}

bool LoadTuneInto(const std::string& source_name, const CompileTarget& target,
                  const LoadSettings& settings, LoadedSource* loaded) {
  LoadedSource scratch;
  if (loaded == nullptr) loaded = &scratch;
  *loaded = {};
  if (platform::IsStandardInput(source_name)) {
    // A read error is reported by whichever reader goes on.
    platform::LoadStandardInput();
    const std::string_view bytes = platform::StandardInputBytes();
    if (bytes.starts_with(kMusicFileStart)) return LoadPhases(source_name, target);
    if (LooksLikeBrokenMusicFile(bytes)) {
      LogWindowScope log_window;
      Say(*target.log, "- Opening " + std::string(platform::kStandardInputShown));
      return Fail(*target.log, "! ERROR: File " + std::string(platform::kStandardInputShown) +
                                   " looks like a .PLW file with a broken header");
    }
    return CompileWithImport(source_name, target, settings, loaded);
  }
  return IsMusicFileSource(source_name) ? LoadPhases(source_name, target)
                                        : CompileWithImport(source_name, target, settings, loaded);
}

CompileTarget RunTuneTarget(CompileLog* log) {
  if (PhaseTable == nullptr) AllocatePhaseTable();
  return {.table = PhaseTable,
          .count = &PhaseCount,
          .phase_lines = PhaseLine,
          .findings = nullptr,
          .labels = &RunLabels,
          .log = log};
}

void SetRunImportSettings(const ImportSettings& settings) { run_import = settings; }
const ImportSettings& RunImportSettings() { return run_import; }

bool LoadTune(const std::string& source_name, const MusicOutput& output) {
  return LoadTuneInto(source_name, RunTuneTarget(),
                      {.compile = {.output = output}, .import = run_import});
}

bool CompileSource(std::string source_name) {
  return LoadTuneInto(source_name, RunTuneTarget(), {.compile = {}, .import = run_import});
}
