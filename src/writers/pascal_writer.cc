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

}  // namespace

std::string PascalFileName(const std::string& Name) { return platform::NameBeside(Name, ".PAS"); }

std::string PascalProgramText(const std::string& Name) {
  // The text is code page 437 throughout: the name (UTF-8, as Linux names
  // are) goes in as the screen shows it.
  const std::string shown = platform::ShownName(Name);
  std::string out;
  out.reserve(2048 + static_cast<size_t>(PhaseCount) * 48);
  auto line = [&out](std::string_view text) {
    out += text;
    out += kLineEnd;
  };
  for (const std::string& text : ExportBanner("(*", "*)", shown)) line(text);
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
  line("  WriteLn('Playing " + LiteralSafe(shown) + ".......');");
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
