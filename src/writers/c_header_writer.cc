#include "writers/c_header_writer.h"

#include <string_view>

#include "platform/files/dos_path.h"
#include "platform/files/output_file.h"
#include "platform/files/standard_input.h"
#include "platform/pc/cp437.h"
#include "player/phase_table.h"
#include "toolkit/text.h"
#include "tune/phase.h"
#include "writers/export_banner.h"
#include "writers/export_file.h"

namespace {

// Phases a line of the array.
constexpr int kEntriesPerLine = 6;

std::string Entry(const PlimaPhase& phase) {
  return "{" + std::to_string(phase.Octave) + ", " + std::to_string(phase.Note) + ", " +
         std::to_string(phase.Duration) + "}";
}

}  // namespace

std::string CHeaderFileName(const std::string& Name) { return platform::NameBeside(Name, ".H"); }

std::string CTuneName(const std::string& Name) {
  std::string out;
  for (char c : platform::SplitPath(Name).name) {
    c = platform::AsciiLower(c);
    const bool ok = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    out += ok ? c : '_';
  }
  if (!out.empty() && out[0] >= '0' && out[0] <= '9') out.insert(0, "_");
  return out;
}

std::string CHeaderText(const std::string& Name) {
  const std::string name = CTuneName(Name);
  std::string guard = "PLIMA_TUNE_";
  for (char c : name) guard += platform::AsciiUpper(c);
  guard += "_H";

  std::string out;
  out.reserve(2048 + static_cast<size_t>(PhaseCount) * 16);
  auto line = [&out](std::string_view text) {
    out += text;
    out += '\n';
  };
  // Code page 437, one character a byte, then written as UTF-8.
  for (const std::string& text : ExportBanner("/*", "*/", Name)) line(platform::Cp437ToUtf8(text));
  line("");
  line("/* For the player library (plw.h):");
  line(" *   LoadPlimaMEMO(" + name + "_length, " + name + "_phases);");
  line(" * for the tick player of firmware (plima_tick.h):");
  line(" *   plima_tick_start(&player, " + name + "_phases, " + name + "_length); */");
  line("#ifndef " + guard);
  line("#define " + guard);
  line("");
  line("#include <stdint.h>");
  line("");
  line("#ifndef PLIMA_PHASE_DEFINED");
  line("#define PLIMA_PHASE_DEFINED");
  line("typedef struct PlimaPhase {");
  line("  uint8_t Octave;");
  line("  uint8_t Note;");
  line("  uint16_t Duration;");
  line("} PlimaPhase;");
  line("#endif");
  line("");
  line("enum { " + name + "_length = " + std::to_string(PhaseCount) + " };");
  line("");
  // Entry 0 (the table's entry 0, always zero) and the end phase (code 1)
  // frame the music's own phases.
  line("static const PlimaPhase " + name + "_phases[" + name + "_length + 2] = {");
  const int entries = PhaseCount + 2;
  for (int i = 0; i < entries; ++i) {
    const PlimaPhase phase = i == 0             ? PlimaPhase{0, 0, 0}
                             : i == entries - 1 ? PlimaPhase{0, kEndPlw, 0}
                                                : PhaseTable[i];
    if (i % kEntriesPerLine == 0) out += "   ";
    out += " " + Entry(phase) + (i == entries - 1 ? "};" : ",");
    if (i % kEntriesPerLine == kEntriesPerLine - 1 || i == entries - 1) out += '\n';
  }
  line("");
  line("#endif /* " + guard + " */");
  return out;
}

bool WriteCHeader(const std::string& source_name, const std::string& output) {
  const std::string Name = platform::ShownSourceName(source_name);
  const std::string h_name = output.empty() ? CHeaderFileName(Name) : output;
  return WriteExportFile(Name, h_name, !output.empty(), [&Name] { return CHeaderText(Name); });
}
