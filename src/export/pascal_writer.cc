#include "export/pascal_writer.h"

#include <cstdint>
#include <string_view>

#include "compiler/compile.h"
#include "platform/files/dos_path.h"
#include "platform/files/output_file.h"
#include "platform/files/standard_input.h"
#include "platform/pc/cp437.h"
#include "platform/pc/gate.h"
#include "platform/pc/text_console.h"
#include "platform/pc/video.h"
#include "player/phase.h"
#include "toolkit/credits.h"
#include "toolkit/screen.h"
#include "toolkit/text.h"

namespace {

const std::string kLineEnd = {CR, LF};

// Banner lines are 77 characters: "(*", 73 characters, "*)".
constexpr int kBannerWidth = 73;
constexpr int kBannerText = 70;
// The entry lines of IMData start under the "(" after "IMData : ".
constexpr int kEntryIndent = 11;

// The log window of the console screen, inside its frame.
constexpr int kLogX1 = kLogWindow.x1;
constexpr int kLogY1 = kLogWindow.y1;
constexpr int kLogX2 = kLogWindow.x2;
constexpr int kLogY2 = kLogWindow.y2;
constexpr int kLogRows = kLogY2 - kLogY1 + 1;

// A number as Pascal's Write(value:width) puts it: right-aligned in the field,
// and as wide as it needs when it has more digits.
std::string Field(unsigned value, size_t width) {
  std::string digits = std::to_string(value);
  if (digits.size() < width) digits.insert(0, width - digits.size(), ' ');
  return digits;
}

// A control character would end the line (CR, LF), end the file (Ctrl-Z) or
// upset an editor; none belongs in Pascal text.
char Printable(char c) { return static_cast<unsigned char>(c) < 0x20 ? '?' : c; }

// The name inside the banner's (* ... *) comment, which "*)" would close.
std::string CommentSafe(std::string_view name) {
  std::string out;
  for (size_t i = 0; i < name.size(); ++i) {
    out += Printable(name[i]);
    if (name[i] == '*' && i + 1 < name.size() && name[i + 1] == ')') out += ' ';
  }
  return out;
}

// The name inside a Pascal string literal, where an apostrophe is written
// twice.
std::string LiteralSafe(std::string_view name) {
  std::string out;
  for (char c : name) {
    out += Printable(c);
    if (c == '\'') out += '\'';
  }
  return out;
}

std::string Entry(const PlimaPhase& phase) {
  return "(Octave: " + Field(phase.Octave, 1) + "; Note: " + Field(phase.Note, 3) +
         "; Duration: " + Field(phase.Duration, 3) + "), ";
}

// The window row (1-based) just below the last row of the log window that
// holds anything, so a message stands under the log instead of scrolling its
// first line away; kLogRows + 1 when the bottom row is taken.
int RowAfterLog() {
  platform::InterruptsOff gate;
  for (int row = kLogY2; row >= kLogY1; --row) {
    for (int column = kLogX1; column <= kLogX2; ++column) {
      const uint8_t c = VideoBuffer[platform::CellOffset(column, row)];
      if (c != ' ' && c != 0) return row - kLogY1 + 2;
    }
  }
  return 1;
}

// Writes the error line in the log window, where it stays visible while the
// command loop goes on, then puts the whole-screen window, the cursor and the
// attribute back for the caller. In a batch run the console's tap turns the
// same line into one line of the log.
void ShowError(const std::string& line) {
  int column = 1;
  int row = 1;
  platform::CursorCell(&column, &row);
  const uint8_t attr = platform::TextAttr();
  const int next = RowAfterLog();
  platform::Window(kLogX1, kLogY1, kLogX2, kLogY2);
  if (next > kLogRows) {
    platform::GotoXY(1, kLogRows);
    platform::Write(kLineEnd);
  } else {
    platform::GotoXY(1, next);
  }
  platform::WriteLn(line);
  platform::Window(1, 1, platform::kScreenColumns, platform::kScreenRows);
  platform::GotoXY(column, row);
  platform::SetTextAttr(attr);
}

}  // namespace

std::string PascalFileName(const std::string& Name) { return platform::NameBeside(Name, ".PAS"); }

std::string PascalProgramText(const std::string& Name) {
  std::string out;
  out.reserve(2048 + static_cast<size_t>(PhaseCount) * 48);
  auto line = [&out](std::string_view text) {
    out += text;
    out += kLineEnd;
  };
  auto banner = [&line](std::string_view text) {
    line("(*  " + PadStr(text, kBannerText) + " " + "*)");
  };
  const std::string rule = "(*" + CharStr('*', kBannerWidth) + "*)";
  const std::string empty = "(*" + SpaceStr(kBannerWidth) + "*)";

  line(rule);
  line(empty);
  banner("Plima data from file " + CommentSafe(Name));
  line(empty);
  banner("Compiled with " + GetProgName() + ", the " + GetProgTitle() + " v" + GetProgVersion());
  banner("         for The PLIMA    Unit, v1.10");
  line(empty);
  line(rule);
  line("");
  line("USES PLW, CRT;" + kLineEnd);
  line("CONST");
  line("  IMLen  : WORD = " + std::to_string(PhaseCount) + ";" + kLineEnd);
  line("  IMData : ARRAY[0.." + std::to_string(PhaseCount + 1) + "] OF PlimaPhase = (");

  // Two entries to a line: entry 0 (the table's entry 0, always zero) and the
  // end phase (code 1) frame the music's own phases.
  out += SpaceStr(kEntryIndent) + "(Octave: 0; Note:   0; Duration:   0), ";
  for (int i = 1; i <= PhaseCount; ++i) {
    out += Entry(PhaseTable[i]);
    if (i % 2 == 1) out += kLineEnd + SpaceStr(kEntryIndent);
  }
  line("(Octave: 0; Note:   1; Duration:   0));" + kLineEnd);

  line("BEGIN");
  line("  ClrScr;");
  line("  WriteLn('Playing " + LiteralSafe(Name) + ".......');");
  line("  WriteLn('See this source to learn how to include your music into your program.');");
  line("  WriteLn('Hit the [ANYKEY] to quit....');");
  line("  LoadPlimaMEMO(IMLen, IMData);");
  line("  LinkPlima(ON);    (* Chaining in the Ticker Interrupt *)");
  line("  SetPlima(ON);     (* Start playing *)");
  line("  Window(40,5,60,15);");
  line("  REPEAT");
  line("    Write('* JUKEBOX * ');");
  line("    Delay(50);");
  line("  UNTIL KeyPressed;");
  line("  Window(1,1,80,25);");
  line("  GotoXY(1,4);");
  line("  SetPlima(OFF);    (* Stop playing for security *)");
  line("  LinkPlima(OFF);   (* Unchain from the interrupt. VERY IMPORTANT !!!! *)");
  line("END.");
  return out;
}

bool WritePascalProgram(const std::string& source_name, const std::string& output) {
  // A tune from standard input has no folder: its program is STDIN.PAS in
  // the current one.
  const std::string Name = platform::IsStandardInput(source_name)
                               ? std::string(platform::kStandardInputShown)
                               : source_name;
  const std::string pas_name = output.empty() ? PascalFileName(Name) : output;
  // The output takes the case style of the source's file on the disk; a
  // name of the user's own (-o) keeps its spelling.
  const std::string found_host = platform::HostPath(Name);
  const std::string source_host = output.empty() ? found_host : output;
  if (platform::WouldOverwriteSource(pas_name, found_host)) {
    ShowError("! ERROR: File " + platform::ShownName(pas_name) + " would overwrite its own source");
    return false;
  }
  const std::string text = PascalProgramText(Name);
  platform::OutputFile file;
  if (!file.Create(pas_name, source_host) || !file.Write(text) || !file.Commit()) {
    ShowError("! ERROR: Cannot write File " + platform::ShownName(pas_name));
    return false;
  }
  return true;
}
