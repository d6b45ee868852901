#include "writers/pascal_writer.h"

#include <cstdint>
#include <string_view>

#include "compiler/compile.h"
#include "platform/files/dos_path.h"
#include "platform/files/output_file.h"
#include "platform/files/standard_input.h"
#include "platform/pc/cp437.h"
#include "player/phase_table.h"
#include "toolkit/credits.h"
#include "toolkit/text.h"
#include "tune/phase.h"
#include "writers/dos_exe_image.h"
#include "writers/export_banner.h"
#include "writers/export_file.h"
#include "writers/export_log.h"

namespace {

const std::string kLineEnd = {CR, LF};

// The entry lines of IMData start under the "(" after "IMData : ".
constexpr int kEntryIndent = 11;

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

// The program from its declarations on: `declarations` (the tune's
// constants), the variables (`vars` besides the key), then the body, which shows the first line
// by `show_first_line`, loads the tune by `load` and plays it until a key.
// The player's cells are rows 2 and 4 (dos/plw.pas): the texts take rows 1,
// 3 and 5, and the jukebox the window beside the last.
void AppendProgram(std::string& out, std::string_view declarations, std::string_view vars,
                   std::string_view show_first_line, std::string_view load) {
  auto line = [&out](std::string_view text) {
    out += text;
    out += kLineEnd;
  };
  line("USES PLW, CRT;" + kLineEnd);
  out += declarations;
  line("VAR");
  line("  Key : CHAR;");
  out += vars;
  out += kLineEnd;
  line("BEGIN");
  line("  ClrScr;");
  out += show_first_line;
  line("  GotoXY(1,3);      (* Rows 2 and 4 hold the player's state *)");
  line("  WriteLn('See this source to learn how to include your music into your program.');");
  line("  GotoXY(1,5);");
  line("  WriteLn('Hit the [ANYKEY] to quit....');");
  out += load;
  line("  LinkPlima(ON);    (* Chaining in the Ticker Interrupt *)");
  line("  SetPlima(ON);     (* Start playing *)");
  line("  Window(40,5,60,15);");
  line("  REPEAT");
  line("    Write('* JUKEBOX * ');");
  line("    Delay(50);");
  line("  UNTIL KeyPressed;");
  line("  Key := ReadKey;   (* The key read, both halves of an extended one, *)");
  line("  IF Key = #0 THEN Key := ReadKey;  (* so that DOS does not get it *)");
  line("  Window(1,1,80,25);");
  line("  GotoXY(1,16);");
  line("  SetPlima(OFF);    (* Stop playing for security *)");
  line("  LinkPlima(OFF);   (* Unchain from the interrupt. VERY IMPORTANT !!!! *)");
  line("END.");
}

}  // namespace

std::string PascalFileName(const std::string& Name) { return platform::NameBeside(Name, ".PAS"); }

std::string PascalPlayingLine(const std::string& Name) {
  std::string text = "Playing ";
  for (char c : platform::ShownName(Name)) text += Printable(c);
  return text + ".......";
}

std::string PascalProgramText(const std::string& Name) {
  // The text is code page 437 throughout: the name (UTF-8, as Linux names
  // are) goes in as the screen shows it.
  const std::string shown = platform::ShownName(Name);
  std::string out;
  out.reserve(2048 + static_cast<size_t>(PhaseCount) * 48);
  for (const std::string& text : ExportBanner("(*", "*)", shown)) out += text + kLineEnd;
  out += kLineEnd;

  std::string table;
  table += "CONST" + kLineEnd;
  table += "  IMLen  : WORD = " + std::to_string(PhaseCount) + ";" + kLineEnd + kLineEnd;
  table +=
      "  IMData : ARRAY[0.." + std::to_string(PhaseCount + 1) + "] OF PlimaPhase = (" + kLineEnd;
  // Two entries to a line: entry 0 (the table's entry 0, always zero) and the
  // end phase (code 1) frame the music's own phases.
  table += SpaceStr(kEntryIndent) + "(Octave: 0; Note:   0; Duration:   0), ";
  for (int i = 1; i <= PhaseCount; ++i) {
    table += Entry(PhaseTable[i]);
    if (i % 2 == 1) table += kLineEnd + SpaceStr(kEntryIndent);
  }
  table += "(Octave: 0; Note:   1; Duration:   0));" + kLineEnd + kLineEnd;

  AppendProgram(out, table, "",
                "  WriteLn('" + LiteralSafe(PascalPlayingLine(Name)) + "');" + kLineEnd,
                "  LoadPlimaMEMO(IMLen, IMData);" + kLineEnd);
  return out;
}

std::string DosPlayerProgramText() {
  std::string out;
  for (const std::string& text : ExportBanner("(*", "*)", kDosPlayerName)) out += text + kLineEnd;
  out += "(* The tune lies in the block Tune, which dezazur --exe fills in:    *)" + kLineEnd;
  out += "(* the mark, its room for the text and the phases, the phase count, *)" + kLineEnd;
  out += "(* the first line's length and characters, the phases from entry 0. *)" + kLineEnd;
  out += kLineEnd;

  const std::string text_room = std::to_string(kDosPlayerTextRoom);
  std::string block;
  block += "CONST" + kLineEnd;
  block += "  Tune : RECORD" + kLineEnd;
  block +=
      "    Mark      : ARRAY[1.." + std::to_string(kDosPlayerMark.size()) + "] OF CHAR;" + kLineEnd;
  block += "    TextRoom  : WORD;" + kLineEnd;
  block += "    PhaseRoom : WORD;" + kLineEnd;
  block += "    Count     : WORD;" + kLineEnd;
  block += "    TextLen   : WORD;" + kLineEnd;
  block += "    Text      : ARRAY[1.." + text_room + "] OF CHAR;" + kLineEnd;
  block += "    Phases    : ARRAY[0.." + std::to_string(kDosPlayerPhaseRoom + 1) +
           "] OF PlimaPhase;" + kLineEnd;
  block += "  END = (Mark: '" + std::string(kDosPlayerMark) + "'; TextRoom: " + text_room +
           "; PhaseRoom: " + std::to_string(kDosPlayerPhaseRoom) + ";" + kLineEnd;
  block += "         Count: 0; TextLen: 0; Text: '';" + kLineEnd;
  block += "         Phases: (";
  for (int i = 0; i <= kDosPlayerPhaseRoom + 1; ++i) {
    if (i % 4 == 0) block += kLineEnd + SpaceStr(kEntryIndent);
    block += i <= kDosPlayerPhaseRoom ? "(Octave: 0; Note: 0; Duration: 0), "
                                      : "(Octave: 0; Note: 0; Duration: 0)));";
  }
  block += kLineEnd + kLineEnd;

  std::string first = "  FOR I := 1 TO Tune.TextLen DO Write(Tune.Text[I]);" + kLineEnd;
  first += "  WriteLn;" + kLineEnd;
  AppendProgram(out, block, "  I   : WORD;" + kLineEnd, first,
                "  LoadPlimaMEMO(Tune.Count, Tune.Phases);" + kLineEnd);
  return out;
}

bool WritePascalProgram(const std::string& source_name, const std::string& output,
                        bool say_saving) {
  // A tune from standard input has no folder: its program is STDIN.PAS in
  // the current one.
  const std::string Name = platform::ShownSourceName(source_name);
  const std::string pas_name = output.empty() ? PascalFileName(Name) : output;
  if (say_saving) ShowExportLine("* Saving " + platform::ShownName(pas_name));
  return WriteExportFile(Name, pas_name, !output.empty(),
                         [&Name] { return PascalProgramText(Name); });
}
