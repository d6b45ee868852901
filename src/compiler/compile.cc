#include "compiler/compile.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "compiler/diagnostics.h"
#include "compiler/log_lines.h"
#include "compiler/music_file.h"
#include "compiler/phase_lines.h"
#include "compiler/source_checks.h"
#include "compiler/source_lines.h"
#include "platform/files/dos_path.h"
#include "platform/files/output_file.h"
#include "platform/files/standard_input.h"
#include "platform/files/text_file.h"
#include "platform/pc/cp437.h"
#include "platform/pc/text_console.h"
#include "platform/pc/video.h"
#include "player/phase.h"
#include "toolkit/text.h"

namespace {

// State of one compile.
std::string name;  // the source name, with its default extension
platform::TextFile source;
// The index of the next phase. Pass 1 counts on past the table's 2000
// phases, so it is wider than a phase's 16-bit Duration.
uint32_t NextPhase = 1;
// Counted in 32 bits: a source of more than 65535 lines still names the
// right line in a message.
uint32_t LineNumber = 0;
bool stdin_plw_to_output = false;
// The importer of tunes of other kinds, and the text the last compile read
// in place of its source (kept: the map and the listing read it again).
SourceImporter importer = nullptr;
std::string imported_text;
bool imported = false;
// The line being compiled, as read, for the diagnostics' columns.
std::string_view CurrentLine;
// Where the phases go: PhaseTable and PhaseCount, or a scratch table that a
// running player does not read.
PlimaPhase* Target = nullptr;

// What a line's first word makes of it. A statement that compiles to a
// control phase is named by that phase's code (PhaseCode, phase.h): the
// statement set is the code set. Three kinds of line stand above the codes.
using Statement = uint8_t;
constexpr Statement kNoStatement = 0x10;  // the line is skipped without a message
constexpr Statement kLabelLine = 0x11;
constexpr Statement kNoteLine = 0x12;

struct Keyword {
  std::string_view word;
  Statement statement;
};
constexpr Keyword kKeywords[] = {
    {"ENDPLW", kEndPlw}, {"REPEAT", kRepeat}, {"ENDREP", kEndRep}, {"JMP", kJmp}, {"SPEED", kSpeed},
    {"MOV", kMov},       {"INC", kInc},       {"DEC", kDec},       {"JZ", kJz},   {"JNZ", kJnz},
};
constexpr size_t kLongestKeyword = [] {
  size_t longest = 0;
  for (const Keyword& k : kKeywords) longest = std::max(longest, k.word.size());
  return longest;
}();

// The characters that a statement's first word can begin with, in either
// case: a label's colon, P, the octave digits and the keywords' initials.
constexpr std::array<bool, 256> kStatementInitials = [] {
  std::array<bool, 256> initials{};
  auto allow = [&](char c) {
    initials[static_cast<uint8_t>(c)] = true;
    initials[static_cast<uint8_t>(platform::AsciiLower(c))] = true;
  };
  allow(':');
  allow('P');
  for (char c = '1'; c <= '6'; ++c) allow(c);
  for (const Keyword& k : kKeywords) allow(k.word[0]);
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

// The semitone of each note letter, counted from C = 1. The letters are
// German: B is the semitone below H, H is B natural.
constexpr std::string_view kNoteLetters = "CDEFGHAB";
constexpr uint8_t kLetterNote[] = {1, 3, 5, 6, 8, 12, 10, 11};
constexpr uint8_t kNoteH = 12;

bool IsNoteWord(std::string_view word) {
  return word.size() >= 2 && word[0] >= '1' && word[0] <= '6' &&
         kNoteLetters.find(word[1]) != std::string_view::npos;
}

// What a line's first word makes of it; both passes decide alike, so pass 1
// counts exactly the phases that pass 2 emits.
Statement StatementOf(std::string_view word) {
  if (word.empty()) return kNoStatement;
  if (word.size() >= 2 && word[0] == ':') return kLabelLine;
  if (word[0] == 'P') return kPause;  // PAUSE and P4 too
  if (word.size() <= kLongestKeyword) {
    for (const Keyword& k : kKeywords) {
      if (k.word[0] == word[0] && k.word == word) return k.statement;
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
// for notes, pauses and REPEAT. False, and nothing written, when the table's
// 2000 phases are full.
bool EmitPhase(uint8_t octave, uint8_t note, uint16_t duration, bool zero_becomes_one) {
  if (NextPhase > kMaxPhases) return false;
  if (zero_becomes_one && duration == 0) duration = 1;
  Target[NextPhase] = PlimaPhase{octave, note, duration};
  PhaseLine[NextPhase] = LineNumber;
  ++NextPhase;
  return true;
}

// Pass 1, one line with words: defines a label, or counts the line's phase.
bool CollectLabel() {
  const std::string& word = LineWords[1];
  const Statement statement = StatementOf(word);
  if (statement == kLabelLine) {
    if (LabelValue(word) != 0) {
      return FailAt("! ERROR: Label " + word + " redefined" + InLine(), 1,
                    "label " + Quoted(word) + " defined twice");
    }
    if (Diagnosing()) CheckLabelDefinition(CurrentLine, LineNumber, word);
    // Past 65535 phases the value stays at its top (never 0, which would read
    // as "undefined"); pass 2 stops at the 2001st phase in any case.
    const auto value = static_cast<uint16_t>(std::min<uint32_t>(NextPhase, UINT16_MAX));
    if (!DefineLabel(word, value)) {
      return FailAt("! ERROR: Too many labels (more than 255)" + InLine(), 1,
                    "more than 255 labels");
    }
  } else if (statement != kNoStatement) {
    ++NextPhase;
  }
  return true;
}

// Pass 2, one line with words: at most one phase.
bool CompileStatement() {
  const std::string& w1 = LineWords[1];
  const std::string& w2 = LineWords[2];
  const std::string& w3 = LineWords[3];
  uint8_t octave = 0;
  uint8_t note = 0;
  uint16_t duration = 0;
  bool zero_becomes_one = false;
  bool in_range = true;
  const Statement statement = StatementOf(w1);
  switch (statement) {
    case kNoStatement:
    case kLabelLine:
      if (Diagnosing()) CheckSkippedLine(CurrentLine, LineNumber);
      return true;
    case kPause:
      note = statement;
      in_range = ReadDuration(w2, &duration);
      zero_becomes_one = true;
      break;
    case kEndPlw:
      note = kEndPlw;
      break;
    case kRepeat:
      note = kRepeat;
      in_range = ReadDuration(w2, &duration);
      zero_becomes_one = true;
      break;
    case kEndRep:
      note = kEndRep;
      break;
    case kJmp:
      duration = LabelValue(w2);
      if (duration == 0) {
        return FailAt("! ERROR: Invalid Label " + w2 + InLine(), 2,
                      w2.empty() ? std::string("JMP without a label")
                                 : "label " + Quoted(w2) + " is not defined");
      }
      note = kJmp;
      break;
    case kSpeed:
      note = kSpeed;
      duration = SpeedValue(w2);
      break;
    case kMov:
    case kInc:
    case kDec: {
      const uint8_t reg = RegisterNibble(w2);
      if (reg == 0) {
        return FailAt(
            "! ERROR: Invalid register " + w2 + InLine(), 2,
            w2.empty() ? w1 + " without a register" : Quoted(w2) + " is not a register X1..X15");
      }
      note = reg + statement;
      // The whole operand is kept; the player takes its low 8 bits.
      if (statement == kMov) in_range = ReadDuration(w3, &duration);
      break;
    }
    case kJz:
    case kJnz: {
      const uint8_t reg = RegisterNibble(w2);
      duration = LabelValue(w3);
      if (reg == 0 || duration == 0) {
        const std::string what = reg == 0     ? (w2.empty() ? w1 + " without a register"
                                                            : Quoted(w2) + " is not a register X1..X15")
                                 : w3.empty() ? w1 + " without a label"
                                              : "label " + Quoted(w3) + " is not defined";
        return FailAt("! ERROR: Syntax Error or Invalid Label" + InLine(), reg == 0 ? 2 : 3, what);
      }
      note = reg + statement;
      break;
    }
    case kNoteLine: {
      octave = static_cast<uint8_t>(w1[0] - '0');
      const char letter = w1[1];
      note = kLetterNote[kNoteLetters.find(letter)];
      // Only a third and last character "+" raises the note: 4C# and 4C+X
      // are a plain C, and H+ stays H. There are no flats.
      if (w1.size() == 3 && w1[2] == '+' && note != kNoteH) ++note;
      in_range = ReadDuration(w2, &duration);
      zero_becomes_one = true;
      break;
    }
  }
  if (!in_range) {
    const int k = statement == kMov ? 3 : 2;
    return FailAt("! ERROR: Number out of range" + InLine(), k,
                  "number " + Quoted(LineWords[k]) + " is outside 0..65535");
  }
  if (!EmitPhase(octave, note, duration, zero_becomes_one)) {
    return FailAt("! ERROR: Too many phases (more than 2000)" + InLine(), 1,
                  "more than 2000 phases: the tune does not fit the table");
  }
  if (Diagnosing()) {
    CheckStatement(CurrentLine, LineNumber, static_cast<uint16_t>(NextPhase - 1),
                   Target[NextPhase - 1]);
  }
  return true;
}

// Reads the source from where it stands to its end, line by line, and hands
// each line with words to the pass. Lines are numbered from 1, blank and
// comment lines included.
bool RunPass(bool (*handle_line)()) {
  // Pass 2 shows the checks the lines it skips, too.
  const bool check_skipped = handle_line == CompileStatement && Diagnosing();
  NextPhase = 1;
  LineNumber = 0;
  // The rest of a line longer than 255 characters is skipped; a line cut
  // short by a read error is not compiled.
  bool ok = true;
  source.ForEachLine(kShortStringMax, [&ok, handle_line, check_skipped](std::string_view text) {
    ++LineNumber;
    CurrentLine = text;
    // Only a line with a statement is split whole.
    if (!MayHoldStatement(text) || StatementOf(FirstWord(text)) == kNoStatement) {
      if (check_skipped) CheckSkippedLine(text, LineNumber);
      return true;
    }
    SplitLine(text);
    ok = handle_line();
    return ok;
  });
  if (!ok) return false;
  if (source.ReadError()) {
    return FailFile("! ERROR: Cannot read File " + platform::ShownName(name),
                    "cannot read the file");
  }
  return true;
}

// Every way out of a compile closes the source and gives the text window
// back to the whole screen.
struct CompileScope {
  ~CompileScope() {
    source.Close();
    CurrentLine = {};
    platform::Window(1, 1, platform::kScreenColumns, platform::kScreenRows);
  }
};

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

void SetStandardInputPlwToOutput(bool on) { stdin_plw_to_output = on; }

void SetSourceImporter(SourceImporter i) { importer = i; }

const std::string* ImportedSourceText() { return imported ? &imported_text : nullptr; }

bool CompileSource(std::string source_name) { return CompileMusic(std::move(source_name), {}); }

namespace {

// Opens the source: a tune of another kind as the ".MUS" text its importer
// makes of it, standard input from its bytes, a file by its name.
bool OpenSource(bool from_stdin) {
  const std::string given = from_stdin ? std::string(platform::kStandardInputName) : name;
  const ImportResult result =
      importer != nullptr ? importer(given, &imported_text) : ImportResult::kNotImported;
  if (result == ImportResult::kFailed) return false;
  if (result == ImportResult::kImported) {
    imported = true;
    source.OpenMemory(imported_text);
    return true;
  }
  imported_text.clear();
  if (from_stdin) {
    source.OpenMemory(platform::StandardInputBytes());
    return true;
  }
  if (source.Open(name) != 0) {
    return FailFile("! ERROR: Cannot open File " + platform::ShownName(name),
                    "cannot open the file");
  }
  return true;
}

// The compile into a table and count of the caller's, its .PLW where
// music_output says.
bool CompileInto(std::string source_name, const MusicOutput& music_output, PlimaPhase* table,
                 uint16_t* count) {
  CompileScope scope;
  Target = table;
  ResetDiagnosticCounts();
  const bool from_stdin = platform::IsStandardInput(source_name);
  name = from_stdin ? std::string(platform::kStandardInputShown)
                    : WithDefaultExtension(std::move(source_name));
  platform::Window(kLogWindow.x1, kLogWindow.y1, kLogWindow.x2, kLogWindow.y2);

  Say("- Opening " + platform::ShownName(name));
  imported = false;
  imported_text.clear();
  std::string source_host;
  std::string output;
  std::string like_host;
  if (from_stdin) {
    // Read whole once; both passes read it from memory.
    if (!platform::LoadStandardInput()) {
      return FailFile("! ERROR: Cannot read File " + name, "cannot read standard input");
    }
    if (!OpenSource(true)) return false;
    if (stdin_plw_to_output) output = "STDOUT";
    if (!music_output.path.empty()) output = music_output.path;
    like_host = output;
  } else {
    if (!FileExists(name)) {
      return FailFile("! ERROR: File " + platform::ShownName(name) + " not found.",
                      "file not found");
    }
    if (!OpenSource(false)) return false;
    // A path of the user's own keeps its spelling: it is its own case model.
    source_host = platform::HostPath(name);
    // Names that differ only in case are different files on this disk: say
    // which one is compiled.
    if (const int matches = platform::CaseMatches(name); matches > 1) {
      Say("- " + std::to_string(matches) + " files match, opened " +
          platform::ShownName(source_host));
    }
    output = music_output.path.empty() ? MusicFileName(name) : music_output.path;
    like_host = music_output.path.empty() ? source_host : music_output.path;
    if (music_output.save && platform::WouldOverwriteSource(output, name)) {
      return FailFile(
          "! ERROR: File " + platform::ShownName(output) + " would overwrite its own source",
          "the compiled file " + platform::ShownName(output) + " would overwrite its own source");
    }
  }

  Say("- Pass 1: Building Label Table.");
  LabelCount = 0;
  if (Diagnosing()) BeginChecks();
  if (!RunPass(CollectLabel)) return false;

  Say("- Pass 2: Building Code.");
  if (source.Reset() != 0) {
    return FailFile("! ERROR: Cannot read File " + platform::ShownName(name),
                    "cannot read the file");
  }
  if (!RunPass(CompileStatement)) return false;
  source.Close();
  const auto compiled = static_cast<uint16_t>(NextPhase - 1);
  std::fill(PhaseLine + compiled + 1, PhaseLine + kPhaseTableSize, 0);
  if (Diagnosing()) FinishChecks(Target, compiled);
  if (WarningsAreErrors() && WarningCount() > 0) {
    return FailFile("! ERROR: Warnings treated as errors", "warnings treated as errors (-Werror)");
  }

  const uint16_t old_count = *count;
  *count = compiled;
  // Standard input without -o: nowhere to save beside.
  if (!music_output.save || output.empty()) return Say("- Ready.");
  Say("* Saving " + platform::ShownName(output));
  // Standard input compiles into PhaseTable only (nothing watches it), so
  // its bytes are the table's.
  const bool to_stdout = from_stdin && music_output.path.empty();
  if (to_stdout ? !platform::WriteStandardOutput(MusicFileBytes())
                : !SaveMusicFile(output, like_host, Target, compiled)) {
    *count = old_count;
    return FailFile("! ERROR: Cannot write File " + platform::ShownName(output),
                    "cannot write " + platform::ShownName(output));
  }
  return Say("- Ready.");
}

}  // namespace

bool CompileMusic(std::string source_name, const MusicOutput& music_output) {
  if (PhaseTable == nullptr) AllocatePhaseTable();
  return CompileInto(std::move(source_name), music_output, PhaseTable, &PhaseCount);
}

bool CompileSourceInto(std::string source_name, PlimaPhase* table, uint16_t* count) {
  return CompileInto(std::move(source_name), {}, table, count);
}
