// The calls of the JavaScript package (web/package/index.js) into the
// program: the compile of a text, the import of a tune from elsewhere, the
// player on a clock driven by the caller's audio, and the language server's
// messages. Each entry takes its arguments as C strings and buffers and
// gives its answer as a JSON text (and bytes, where it makes them) that
// stays valid until the next entry is called. An instance of the module is
// one process: the player's tables are process-wide, so a page makes one
// instance for each player and one for the rest.
//
// The instance lives on after every call: no entry ends it, a call that
// fails answers with the error, and what a call leaves behind (the player's
// range, the documents of the language server) is what the next one expects.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cli/batch_start.h"
#include "cli/command_line.h"
#include "compiler/compile.h"
#include "compiler/diagnostics.h"
#include "importers/source_import.h"
#include "importers/source_kind.h"
#include "lsp/document_compile.h"
#include "lsp/documents.h"
#include "lsp/handlers.h"
#include "lsp/positions.h"
#include "lsp/rpc.h"
#include "lsp/server.h"
#include "machine/source_name.h"
#include "machine/start.h"
#include "machine/tune_load.h"
#include "platform/pc/cp437.h"
#include "platform/pc/speaker.h"
#include "platform/pc/tick.h"
#include "platform/pc/video.h"
#include "platform/process.h"
#include "platform/sound/tick_clock.h"
#include "player/controls.h"
#include "player/phase_table.h"
#include "player/player_state.h"
#include "player/status_cells.h"
#include "tune/phase.h"
#include "tune/phase_file.h"

namespace {

using lsp::json;

// The last answer, and its bytes: the caller copies them out before its
// next call.
std::string answer;
std::string answer_bytes;

const char* Answer(const json& value) {
  answer = value.dump(-1, ' ', false, json::error_handler_t::replace);
  return answer.c_str();
}

const char* Failure(const std::string& why) { return Answer({{"ok", false}, {"error", why}}); }

const char* kSeverityNames[] = {"error", "warning", "note"};

// The document of a text: its lines indexed as the language server indexes
// an open document, for the positions of the findings.
lsp::Document DocumentOf(std::string_view text) {
  const std::string key = std::string("\x01web/compile");
  lsp::Document doc = lsp::OpenDocument(key, std::string(text), 0);
  lsp::CloseDocument(key);
  return doc;
}

// A finding at its line and columns in UTF-16 code units (1-based, the end
// past the word it names; 0 with no column), its byte column beside them as
// the native diagnostics print it.
json FindingJson(const lsp::Document& doc, const KeptDiagnostic& f) {
  json d = {{"line", f.line},
            {"column", 0},
            {"endColumn", 0},
            {"byteColumn", f.column},
            {"severity", kSeverityNames[static_cast<int>(f.kind)]},
            {"message", f.text}};
  if (f.line != 0 && f.line <= lsp::LineCount(doc)) {
    const json range = lsp::DiagnosticJson(doc, f)["range"];
    if (f.column != 0) d["column"] = range["start"]["character"].get<uint32_t>() + 1;
    d["endColumn"] = range["end"]["character"].get<uint32_t>() + 1;
  }
  return d;
}

json FindingsJson(std::string_view text, std::vector<KeptDiagnostic>* findings) {
  OrderDiagnostics(findings);
  const lsp::Document doc = DocumentOf(text);
  json out = json::array();
  for (const KeptDiagnostic& f : *findings) out.push_back(FindingJson(doc, f));
  return out;
}

json LinesJson(const std::vector<std::string>& lines) {
  json out = json::array();
  for (const std::string& l : lines) out.push_back(platform::Cp437ToUtf8(l));
  return out;
}

// The options of a command line (a JSON array of strings, without the
// program's name) as the command line parses them.
bool ParseArgs(const char* args_json, Options* options, std::string* why) {
  const json args = json::parse(args_json, nullptr, /*allow_exceptions=*/false);
  if (!args.is_array()) {
    *why = "the options are an array of strings";
    return false;
  }
  std::vector<std::string> words{"dezazur"};
  for (const json& a : args) {
    if (!a.is_string()) {
      *why = "the options are an array of strings";
      return false;
    }
    words.push_back(a.get<std::string>());
  }
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  *options = ParseOptions(static_cast<int>(words.size()), argv.data());
  if (options->mode == RunMode::kBadUsage) {
    *why = options->error;
    return false;
  }
  return true;
}

// The player on the caller's clock: the tune loaded into the process's
// tables as the render loads it, the ticks fired by the samples asked for.
struct WebPlayer {
  explicit WebPlayer(int rate_hz)
      : clock(rate_hz, &platform::FireTick), first_tick(platform::TicksFired()) {}
  platform::TickClock clock;
  uint64_t first_tick;  // the ticks fired before the first sample
  std::vector<int16_t> samples;
};
std::unique_ptr<WebPlayer> player;

void ClosePlayer() {
  if (!player) return;
  platform::SetToneOutput(nullptr);
  SetPlima(OFF);
  LinkPlima(OFF);
  player.reset();
}

// The cells of the status window from (column, row), as text.
std::string CellsText(int column, int row, int width) {
  const uint8_t* cells = GetPlayerScreen().cells;
  if (cells == nullptr) return "";
  std::string text;
  for (int i = 0; i < width; ++i) {
    text += static_cast<char>(cells[platform::CellOffset(column + i, row)]);
  }
  return platform::Cp437ToUtf8(text);
}

template <typename F>
const char* Guarded(F&& f) {
  try {
    return f();
  } catch (const std::exception& e) {
    return Failure(e.what());
  } catch (...) {
    return Failure("an unexpected failure");
  }
}

}  // namespace

extern "C" {

/// The instance's start: the host as a batch run starts it, the modules in
/// their order (the importers among them). Once, before any other entry.
void dz_start() {
  static char name[] = "dezazur";
  static char* argv[] = {name, nullptr};
  platform::StartHost(1, argv, platform::Session::kBatch);
  StartModules();
  SetProgramCredits();
}

/// The bytes made by the last call (a compile's .PLW).
const char* dz_bytes() { return answer_bytes.data(); }
size_t dz_bytes_size() { return answer_bytes.size(); }

/// Compiles the text (size bytes) as the file `name` would be: {ok, phases,
/// phaseLines, diagnostics, log}; the .PLW's bytes in dz_bytes when it
/// compiled.
const char* dz_compile(const char* name, const char* text, size_t size, int werror) {
  return Guarded([&] {
    answer_bytes.clear();
    const std::string_view source(text, size);
    std::vector<PlimaPhase> table(kPhaseTableSize, PlimaPhase{});
    std::vector<uint32_t> lines(kPhaseTableSize, 0);
    std::vector<KeptDiagnostic> findings;
    uint16_t count = 0;
    KeptLog log;
    const CompileTarget target{.table = table.data(),
                               .count = &count,
                               .phase_lines = lines.data(),
                               .findings = &findings,
                               .log = &log};
    // Named in the log as the batch modes name the source.
    const bool ok = CompileText(NormalisedSourceName(name), source, target, werror != 0);
    if (!ok) count = 0;
    if (ok) answer_bytes = EncodeMusicFile(table.data(), count);
    json phase_lines = json::array();
    for (uint16_t i = 1; i <= count; ++i) phase_lines.push_back(lines[i]);
    return Answer({{"ok", ok},
                   {"phases", count},
                   {"phaseLines", phase_lines},
                   {"diagnostics", FindingsJson(source, &findings)},
                   {"log", LinesJson(log.lines)}});
  });
}

/// Imports the tune (size bytes) named `name` with the import options of a
/// command line (a JSON array: --channel, --track, --voice, --transpose,
/// --seconds): {ok, made, text, log, diagnostics}; text is the ".MUS"
/// source made, the diagnostics' positions are in it.
const char* dz_import(const char* name, const char* bytes, size_t size, const char* args_json) {
  return Guarded([&] {
    answer_bytes.clear();
    Options options;
    std::string why;
    if (!ParseArgs(args_json, &options, &why)) return Failure(why);
    // Named in the text made as the batch modes name the source.
    const std::string shown = platform::ShownName(NormalisedSourceName(name));
    const ImportedTune tune = ImportTune(std::string_view(bytes, size), SourceKindOfName(name),
                                         shown, ImportSettingsOf(options));
    std::vector<KeptDiagnostic> findings = tune.findings;
    return Answer({{"ok", tune.ok},
                   {"made", tune.made},
                   {"text", tune.text},
                   {"log", LinesJson(tune.log)},
                   {"diagnostics", FindingsJson(tune.text, &findings)}});
  });
}

/// Opens the player on a command line of the render (a JSON array: the
/// import options, --begin, --end, --once and the source's name, a file of
/// the instance's folder), at the sample rate: the tune loaded and the
/// player started as the render starts it, the log and the findings on
/// standard error. {ok, code}: code is the render's exit code for a tune
/// that cannot be played (1 not compiled, 2 the range refused).
const char* dz_player_open(const char* args_json, int rate_hz) {
  return Guarded([&] {
    ClosePlayer();
    Options options;
    std::string why;
    if (!ParseArgs(args_json, &options, &why)) return Failure(why);
    SetImportOptions(options);
    if (!CompileLoggingTo(stderr, options.source, {.save = false, .path = ""})) {
      return Answer({{"ok", false}, {"code", 1}});
    }
    if (!StartBatchPlayer(options.begin, options.end, options.once)) {
      return Answer({{"ok", false}, {"code", 2}});
    }
    player = std::make_unique<WebPlayer>(rate_hz);
    platform::SetToneOutput(&player->clock);
    return Answer({{"ok", true}, {"code", 0}, {"phases", PhaseCount}});
  });
}

/// The next frames of the player's sound (mono, 16-bit), with the ticks
/// that fall in them; null without a player.
const int16_t* dz_player_render(size_t frames) {
  if (!player) return nullptr;
  player->samples.resize(frames);
  player->clock.Render(player->samples.data(), frames);
  return player->samples.data();
}

/// The player's state: {tick, sample, phases, position, line, playing, linked, speed, begin,
/// end, atEnd, cells: {position, state, speed, watch, link}}.
const char* dz_player_state() {
  return Guarded([&] {
    if (!player) return Failure("no tune is open");
    const uint16_t position = PlimaPosition();
    return Answer({{"ok", true},
                   {"tick", platform::TicksFired() - player->first_tick},
                   {"sample", player->clock.position()},
                   {"phases", PhaseCount},
                   {"position", position},
                   {"line", position <= kMaxPhases ? PhaseLine[position] : 0},
                   {"playing", PlimaPlaying()},
                   {"linked", PlimaLinked()},
                   {"speed", PlimaSpeed()},
                   {"begin", PlimaBeginPos()},
                   {"end", PlimaEndPos()},
                   {"atEnd", PlimaAtEndPhase()},
                   {"cells",
                    {{"position", CellsText(kPositionColumn, kPositionRow, kPositionWidth)},
                     {"state", CellsText(kPlayStateColumn, kPlayStateRow, 4)},
                     {"speed", CellsText(kSpeedNameColumn, kSpeedNameRow, 9)},
                     {"watch", CellsText(kWatchColumn, kWatchRow, kWatchWidth)},
                     {"link", CellsText(9, 4, 8)}}}});
  });
}

/// One of the controls the console's keys call: "play", "stop", "link",
/// "unlink", "reset", "restart", "speed" (arg 1..6), "begin" and "end"
/// (arg a phase: the range editor's bounds, 1 <= begin < end <= phases).
/// {ok}, or {ok: false, error}.
const char* dz_player_control(const char* what, int arg) {
  return Guarded([&] {
    if (!player) return Failure("no tune is open");
    const std::string_view w(what);
    if (w == "play") {
      SetPlima(ON);
    } else if (w == "stop") {
      SetPlima(OFF);
    } else if (w == "link") {
      LinkPlima(ON);
    } else if (w == "unlink") {
      LinkPlima(OFF);
    } else if (w == "reset") {
      ResetPlima();
    } else if (w == "restart") {
      RestartPlima();
    } else if (w == "speed") {
      if (arg < HYPERFAST || arg > HYPERSLOW) return Failure("a speed is 1..6");
      SetPlimaSpeed(static_cast<uint8_t>(arg));
    } else if (w == "begin" || w == "end") {
      const int begin = w == "begin" ? arg : PlimaBeginPos();
      const int end = w == "end" ? arg : PlimaEndPos();
      if (!(1 <= begin && begin < end && end <= PhaseCount)) {
        return Failure("the range is 1 <= begin < end <= " + std::to_string(PhaseCount));
      }
      if (w == "begin") {
        SetPlimaBeginPos(static_cast<uint16_t>(arg));
      } else {
        SetPlimaEndPos(static_cast<uint16_t>(arg));
      }
    } else {
      return Failure("no control " + std::string(w));
    }
    return Answer({{"ok", true}});
  });
}

/// Closes the player: silence, the tick unhooked.
void dz_player_close() { ClosePlayer(); }

/// One message of the language server (a JSON-RPC body): the messages it
/// sends back, framed as on its standard output, in dz_bytes.
const char* dz_lsp(const char* body, size_t size) {
  return Guarded([&] {
    answer_bytes.clear();
    char* buffer = nullptr;
    size_t length = 0;
    std::FILE* out = open_memstream(&buffer, &length);
    if (out == nullptr) return Failure("no memory for the answer");
    lsp::SetOutput(out);
    try {
      lsp::HandleMessage(std::string(body, size));
      lsp::TellPlayedLines();
    } catch (...) {
      lsp::SetOutput(stdout);
      std::fclose(out);
      std::free(buffer);
      throw;
    }
    lsp::SetOutput(stdout);
    std::fclose(out);
    answer_bytes.assign(buffer, length);
    std::free(buffer);
    return Answer({{"ok", true}});
  });
}

}  // extern "C"
