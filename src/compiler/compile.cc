#include "compiler/compile.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "compiler/diagnostics.h"
#include "compiler/log_lines.h"
#include "compiler/log_window.h"
#include "compiler/music_file.h"
#include "compiler/source_checks.h"
#include "compiler/source_lines.h"
#include "platform/files/dos_path.h"
#include "platform/files/output_file.h"
#include "platform/files/standard_input.h"
#include "platform/files/text_file.h"
#include "platform/pc/cp437.h"
#include "platform/pc/text_console.h"
#include "platform/pc/video.h"
#include "toolkit/text.h"
#include "tune/phase.h"
#include "tune/statements.h"

namespace {

// The working state of the one compile that runs (SourceCompile's life).
std::string source_dos_name;  // the source's name, with its default extension
platform::TextFile source_file;
// The index of the next phase. Pass 1 counts on past the table's 2000
// phases, so it is wider than a phase's 16-bit Duration.
uint32_t NextPhase = 1;
// Counted in 32 bits: a source of more than 65535 lines still names the
// right line in a message.
uint32_t LineNumber = 0;
// The line being compiled, as read, for the diagnostics' columns.
std::string_view CurrentLine;
// The words of the current line and the label table (SourceLines), made at
// the compile's start and dropped at its end.
std::unique_ptr<SourceLines> lines;
// The line of each phase emitted; the target's map takes it on success.
uint32_t phase_line[kPhaseTableSize];
// Where everything goes, and how.
CompileTarget target;
CompileSettings settings;
// What the open found: the host path, and where the .PLW goes.
std::string source_found_at;
bool from_stdin = false;
bool to_stdout = false;
bool from_text = false;
std::string output;
std::string like_host;
// The text read in place of a tune of another kind (the source's bytes are
// then not read).
std::string imported_text;

bool Say(std::string_view text) { return ::Say(*target.log, text); }
bool Fail(std::string_view text) { return ::Fail(*target.log, text); }

// What a line's first word makes of it: the phase code of its statement
// (compiler/statements.h), or one of three kinds of line above the codes.
using LineKind = uint8_t;
constexpr LineKind kNoStatement = 0x10;  // the line is skipped without a message
constexpr LineKind kLabelLine = 0x11;
constexpr LineKind kNoteLine = 0x12;
static_assert(kStatementCount < kNoStatement);

constexpr size_t kLongestKeyword = [] {
  size_t longest = 0;
  for (const StatementRow& row : kStatements) longest = std::max(longest, row.keyword.size());
  return longest;
}();

// The characters that a statement's first word can begin with, in either
// case: a label's colon, the octave digits and the keywords' initials.
constexpr std::array<bool, 256> kStatementInitials = [] {
  std::array<bool, 256> initials{};
  auto allow = [&](char c) {
    initials[static_cast<uint8_t>(c)] = true;
    initials[static_cast<uint8_t>(platform::AsciiLower(c))] = true;
  };
  allow(':');
  for (char c = kLowestOctave; c <= kHighestOctave; ++c) allow(c);
  for (const StatementRow& row : kStatements) allow(row.keyword[0]);
  return initials;
}();

// Most lines of a long source are comments, blank or begin with a word that
// is no statement: one look at the first character that is not a blank or a
// tab passes them over.
bool MayHoldStatement(std::string_view line) {
  size_t i = 0;
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  return i < line.size() && kStatementInitials[static_cast<uint8_t>(line[i])];
}

bool IsNoteWord(std::string_view word) {
  return word.size() >= 2 && word[0] >= kLowestOctave && word[0] <= kHighestOctave &&
         kNoteLetters.find(word[1]) != std::string_view::npos;
}

// What a line's first word (upper case) makes of it; both passes decide
// alike, so pass 1 counts exactly the phases that pass 2 emits.
LineKind KindOf(std::string_view word) {
  if (word.empty()) return kNoStatement;
  if (word.size() >= 2 && word[0] == ':') return kLabelLine;
  for (const StatementRow& row : kStatements) {
    if (row.prefix && word.starts_with(row.keyword)) return row.code;
  }
  if (word.size() <= kLongestKeyword) {
    for (const StatementRow& row : kStatements) {
      if (!row.prefix && row.keyword[0] == word[0] && row.keyword == word) return row.code;
    }
  }
  return IsNoteWord(word) ? kNoteLine : kNoStatement;
}

// An error of the current line: the log's line, and the diagnostic at word k.
bool FailAt(std::string_view text, int k, const std::string& diagnostic) {
  if (Diagnosing()) {
    Diagnose(DiagnosticKind::kError, LineNumber, WordColumn(CurrentLine, k), diagnostic);
  }
  return Fail(text);
}

// An error about the file as a whole.
bool FailFile(std::string_view text, const std::string& diagnostic) {
  if (Diagnosing()) Diagnose(DiagnosticKind::kError, 0, 0, diagnostic);
  return Fail(text);
}

std::string Quoted(std::string_view word) { return "'" + std::string(word) + "'"; }

std::string InLine() { return " in line " + std::to_string(LineNumber); }

// A Duration operand: a number of 0..65535; text that is not a number reads
// as 0. False for a number that does not fit the 16 bits.
bool ReadDuration(const std::string& word, uint16_t* duration) {
  const int32_t value = StrToNum(word);
  if (value < 0 || value > UINT16_MAX) return false;
  *duration = static_cast<uint16_t>(value);
  return true;
}

// Writes entry NextPhase of the table and moves on; a zero Duration becomes 1
// where the statement says so. False, and nothing written, when the table's
// 2000 phases are full.
bool EmitPhase(PlimaPhase phase, bool zero_becomes_one) {
  if (NextPhase > kMaxPhases) return false;
  if (zero_becomes_one && phase.Duration == 0) phase.Duration = 1;
  target.table[NextPhase] = phase;
  phase_line[NextPhase] = LineNumber;
  ++NextPhase;
  return true;
}

// Pass 1, one line with words: defines a label, or counts the line's phase.
// Only the first word is read.
bool CollectLabel(LineKind kind) {
  const std::string& word = lines->LineWords[1];
  if (kind == kLabelLine) {
    if (lines->LabelValue(word) != 0) {
      return FailAt("! ERROR: Label " + word + " redefined" + InLine(), 1,
                    "label " + Quoted(word) + " defined twice");
    }
    if (Diagnosing()) CheckLabelDefinition(CurrentLine, LineNumber, word);
    // Past 65535 phases the value stays at its top (never 0, which would read
    // as "undefined"); pass 2 stops at the 2001st phase in any case.
    const auto value = static_cast<uint16_t>(std::min<uint32_t>(NextPhase, UINT16_MAX));
    if (!lines->DefineLabel(word, value)) {
      return FailAt("! ERROR: Too many labels (more than 255)" + InLine(), 1,
                    "more than 255 labels");
    }
  } else {
    ++NextPhase;
  }
  return true;
}

// The note phase of the line's words.
PlimaPhase NotePhase(const std::string& w1, bool* in_range) {
  PlimaPhase phase{};
  phase.Octave = static_cast<uint8_t>(w1[0] - '0');
  phase.Note = kLetterNote[kNoteLetters.find(w1[1])];
  // Only a third and last character "+" raises the note: 4C# and 4C+X
  // are a plain C, and H+ stays H. There are no flats.
  if (w1.size() == 3 && w1[2] == '+' && phase.Note != kNoteH) ++phase.Note;
  *in_range = ReadDuration(lines->LineWords[2], &phase.Duration);
  return phase;
}

std::string NotARegister(const std::string& keyword, const std::string& word) {
  return word.empty() ? keyword + " without a register"
                      : Quoted(word) + " is not a register X1..X15";
}

// Pass 2, one line with words: at most one phase.
bool CompileStatement(LineKind kind) {
  if (kind == kLabelLine) {
    if (Diagnosing()) CheckSkippedLine(CurrentLine, LineNumber);
    return true;
  }
  lines->SplitRest(CurrentLine);
  const std::string& w1 = lines->LineWords[1];
  const std::string& w2 = lines->LineWords[2];
  const std::string& w3 = lines->LineWords[3];
  bool in_range = true;
  PlimaPhase phase{};
  bool zero_becomes_one = kNoteZeroBecomesOne;
  int number_word = 2;  // the word a number out of range stands in
  if (kind == kNoteLine) {
    phase = NotePhase(w1, &in_range);
  } else {
    const StatementRow& row = kStatements[kind];
    zero_becomes_one = row.zero_becomes_one;
    uint8_t reg = 0;
    uint16_t operand = 0;
    switch (row.operand) {
      case Operand::kNone:
        break;
      case Operand::kNumber:
        in_range = ReadDuration(w2, &operand);
        break;
      case Operand::kLabel:
        operand = lines->LabelValue(w2);
        if (operand == 0) {
          return FailAt(
              "! ERROR: Invalid Label " + w2 + InLine(), 2,
              w2.empty() ? w1 + " without a label" : "label " + Quoted(w2) + " is not defined");
        }
        break;
      case Operand::kSpeedName:
        operand = SpeedValue(w2);
        break;
      case Operand::kRegister:
      case Operand::kRegisterValue:
        reg = RegisterNumber(w2);
        if (reg == 0) {
          return FailAt("! ERROR: Invalid register " + w2 + InLine(), 2, NotARegister(w1, w2));
        }
        // The whole value is kept; the player takes its low 8 bits.
        if (row.operand == Operand::kRegisterValue) {
          in_range = ReadDuration(w3, &operand);
          number_word = 3;
        }
        break;
      case Operand::kRegisterLabel:
        reg = RegisterNumber(w2);
        operand = lines->LabelValue(w3);
        if (reg == 0 || operand == 0) {
          const std::string what = reg == 0     ? NotARegister(w1, w2)
                                   : w3.empty() ? w1 + " without a label"
                                                : "label " + Quoted(w3) + " is not defined";
          return FailAt("! ERROR: Syntax Error or Invalid Label" + InLine(), reg == 0 ? 2 : 3,
                        what);
        }
        break;
    }
    phase = ControlPhase(row.code, reg, operand);
  }
  if (!in_range) {
    return FailAt("! ERROR: Number out of range" + InLine(), number_word,
                  "number " + Quoted(lines->LineWords[number_word]) + " is outside 0..65535");
  }
  if (!EmitPhase(phase, zero_becomes_one)) {
    return FailAt("! ERROR: Too many phases (more than 2000)" + InLine(), 1,
                  "more than 2000 phases: the tune does not fit the table");
  }
  if (Diagnosing()) {
    CheckStatement(CurrentLine, LineNumber, static_cast<uint16_t>(NextPhase - 1),
                   target.table[NextPhase - 1]);
  }
  return true;
}

// Reads the source from where it stands to its end, line by line, and hands
// each line with words to the pass. Lines are numbered from 1, blank and
// comment lines included.
bool RunPass(bool (*handle_line)(LineKind)) {
  // Pass 2 shows the checks the lines it skips, too.
  const bool check_skipped = handle_line == CompileStatement && Diagnosing();
  NextPhase = 1;
  LineNumber = 0;
  // The rest of a line longer than 255 characters is skipped; a line cut
  // short by a read error is not compiled.
  bool ok = true;
  source_file.ForEachLine(kShortStringMax, [&ok, handle_line,
                                            check_skipped](std::string_view text) {
    ++LineNumber;
    CurrentLine = text;
    // The first word decides; only a statement's line is read on.
    const LineKind kind = MayHoldStatement(text) ? KindOf(lines->FirstWord(text)) : kNoStatement;
    if (kind == kNoStatement) {
      if (check_skipped) CheckSkippedLine(text, LineNumber);
      return true;
    }
    ok = handle_line(kind);
    return ok;
  });
  if (!ok) return false;
  if (source_file.ReadError()) {
    return FailFile("! ERROR: Cannot read File " + platform::ShownName(source_dos_name),
                    "cannot read the file");
  }
  return true;
}

}  // namespace

std::string WithDefaultExtension(std::string name) {
  if (name.size() > kShortStringMax) name.resize(kShortStringMax);
  // The last part of the path alone decides: on Linux ./ and ../ are
  // everyday parts of a path, so ../TUNES/SONG is SONG.MUS in ../TUNES.
  if (IsBlank(ExtOf(name))) {
    name += ".MUS";
    if (name.size() > kShortStringMax) name.resize(kShortStringMax);
  }
  return name;
}

bool SourceNameFits(std::string_view name) {
  const size_t added = IsBlank(ExtOf(name)) ? 4 : 0;
  return name.size() + added <= kShortStringMax;
}

SourceCompile::SourceCompile(const CompileTarget& t, const CompileSettings& s) {
  target = t;
  settings = s;
  source_dos_name.clear();
  source_found_at.clear();
  imported_text.clear();
  output.clear();
  like_host.clear();
  from_stdin = to_stdout = from_text = false;
  lines = std::make_unique<SourceLines>();
  BeginDiagnostics(target.findings);
  // The console's log window: the compile's lines scroll inside it.
  if (target.log == &ScreenLog()) {
    platform::Window(kLogWindow.x1, kLogWindow.y1, kLogWindow.x2, kLogWindow.y2);
  }
}

SourceCompile::~SourceCompile() {
  source_file.Close();
  CurrentLine = {};
  lines.reset();
  BeginDiagnostics(nullptr);
  // The text window is the whole screen again.
  platform::Window(1, 1, platform::kScreenColumns, platform::kScreenRows);
}

const std::string& SourceCompile::found_at() const { return source_found_at; }
const std::string& SourceCompile::name() const { return source_dos_name; }
bool SourceCompile::from_standard_input() const { return from_stdin; }
void SourceCompile::Log(std::string_view line) { Say(line); }
void SourceCompile::Find(const KeptDiagnostic& finding) { DiagnoseKept(finding); }
bool SourceCompile::diagnosing() const { return Diagnosing(); }

void SourceCompile::OpenText(std::string name, std::string_view text) {
  opened_ = true;
  from_text = true;
  source_dos_name = std::move(name);
  Say("- Opening " + platform::ShownName(source_dos_name));
  source_file.OpenMemory(text);
}

bool SourceCompile::Open(std::string source_name) {
  opened_ = true;
  const MusicOutput& music_output = settings.output;
  from_stdin = platform::IsStandardInput(source_name);
  // The .PLW to standard output: "-o -", or standard input without -o.
  to_stdout = music_output.path == "-" ||
              (from_stdin && music_output.path.empty() && settings.stdin_plw_to_output);
  source_dos_name = from_stdin ? std::string(platform::kStandardInputShown)
                               : WithDefaultExtension(std::move(source_name));
  const std::string& name = source_dos_name;
  Say("- Opening " + platform::ShownName(name));
  if (from_stdin) {
    // Read whole once; both passes read it from memory.
    if (!platform::LoadStandardInput()) {
      return FailFile("! ERROR: Cannot read File " + name, "cannot read standard input");
    }
    source_file.OpenMemory(platform::StandardInputBytes());
    output = to_stdout ? "STDOUT" : music_output.path;
    like_host = output;
    return true;
  }
  // The open looks the source up; only when it fails does the file search
  // tell a missing file from one that cannot be opened.
  if (source_file.Open(name) != 0) {
    if (!FileExists(name)) {
      const std::string why = MissingFileWhy(name);
      return FailFile("! ERROR: File " + platform::ShownName(name) + " " + why,
                      why == "not found." ? "file not found" : "it " + why);
    }
    source_found_at = source_file.host_path();
    return FailFile("! ERROR: Cannot open File " + platform::ShownName(name),
                    "cannot open the file");
  }
  // Where the open found it: the source is looked up once.
  source_found_at = source_file.host_path();
  const int64_t max_bytes = settings.max_source_bytes;
  if (max_bytes > 0 && platform::FileSizeAt(source_found_at) > max_bytes) {
    return FailFile("! ERROR: File " + platform::ShownName(name) + " too large (more than " +
                        std::to_string(max_bytes >> 20) + " MiB)",
                    "the file is larger than " + std::to_string(max_bytes >> 20) + " MiB");
  }
  return true;
}

void SourceCompile::ReadInstead(std::string text) {
  imported_text = std::move(text);
  source_file.Close();
  source_file.OpenMemory(imported_text);
}

bool SourceCompile::Run() {
  const MusicOutput& music_output = settings.output;
  const std::string& name = source_dos_name;
  if (!from_stdin && !from_text) {
    const std::string& source_host = source_found_at;
    // Names that differ only in case are different files on this disk: say
    // which one is compiled.
    if (const int matches = platform::CaseMatches(name); matches > 1) {
      Say("- " + std::to_string(matches) + " files match, opened " +
          platform::ShownName(source_host));
    }
    output = to_stdout                   ? "STDOUT"
             : music_output.path.empty() ? MusicFileName(name)
                                         : music_output.path;
    like_host = music_output.path.empty() ? source_host : music_output.path;
    if (music_output.save && !to_stdout && platform::WouldOverwriteSource(output, source_host)) {
      return FailFile(
          "! ERROR: File " + platform::ShownName(output) + " would overwrite its own source",
          "the compiled file " + platform::ShownName(output) + " would overwrite its own source");
    }
  }

  Say("- Pass 1: Building Label Table.");
  lines->LabelCount = 0;
  if (Diagnosing()) BeginChecks(lines.get());
  if (!RunPass(CollectLabel)) return false;

  Say("- Pass 2: Building Code.");
  if (source_file.Reset() != 0) {
    return FailFile("! ERROR: Cannot read File " + platform::ShownName(name),
                    "cannot read the file");
  }
  if (!RunPass(CompileStatement)) return false;
  if (const platform::TextFile::EndMark& mark = source_file.CtrlZ(); mark.found && Diagnosing()) {
    CheckEndMark(mark.own_line ? LineNumber + 1 : LineNumber, static_cast<uint32_t>(mark.column),
                 mark.bytes_after);
  }
  source_file.Close();
  const auto compiled = static_cast<uint16_t>(NextPhase - 1);
  phase_line[0] = 0;
  std::fill(phase_line + compiled + 1, phase_line + kPhaseTableSize, 0);
  if (Diagnosing()) FinishChecks(target.table, compiled, phase_line);
  if (settings.werror && WarningCount() > 0) {
    return FailFile("! ERROR: Warnings treated as errors", "warnings treated as errors (-Werror)");
  }

  const uint16_t old_count = *target.count;
  *target.count = compiled;
  if (target.phase_lines != nullptr) std::copy_n(phase_line, kPhaseTableSize, target.phase_lines);
  if (target.labels != nullptr) {
    target.labels->assign(lines->LabelTable, lines->LabelTable + lines->LabelCount);
  }
  // Standard input without -o, or a text in memory: nowhere to save beside.
  if (from_text || !music_output.save || output.empty()) return Say("- Ready.");
  Say("* Saving " + platform::ShownName(output));
  if (to_stdout ? !platform::WriteStandardOutput(EncodeMusicFile(target.table, compiled))
                : !SaveMusicFile(output, like_host, target.table, compiled)) {
    *target.count = old_count;
    return FailFile("! ERROR: Cannot write File " + platform::ShownName(output),
                    "cannot write " + platform::ShownName(output));
  }
  return Say("- Ready.");
}

bool CompileMusic(std::string source_name, const CompileTarget& target,
                  const CompileSettings& settings) {
  SourceCompile compile(target, settings);
  return compile.Open(std::move(source_name)) && compile.Run();
}

bool CompileText(std::string name, std::string_view text, const CompileTarget& target,
                 bool werror) {
  SourceCompile compile(target, {.output = {.save = false, .path = ""}, .werror = werror});
  compile.OpenText(std::move(name), text);
  return compile.Run();
}
