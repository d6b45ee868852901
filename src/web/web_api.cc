// The calls of the JavaScript package (web/package/) into the program: the
// compile of a text, the import of a tune from elsewhere, the player on a
// clock driven by the caller's audio (the language server's messages are in
// language_server_calls.cc, which the build without it leaves out). Each
// entry takes its arguments as C strings and buffers and
// gives its answer as a JSON text (and bytes, where it makes them) that
// stays valid until the next entry is called. An instance of the module is
// one process: the player's tables are process-wide, so a page makes one
// instance for each player and one for the rest.
//
// The instance lives on after every call: no entry ends it, a call that
// fails answers with the error, and what a call leaves behind (the player's
// range, the documents of the language server) is what the next one expects.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cli/batch_start.h"
#include "cli/command_line.h"
#include "compiler/compile.h"
#include "compiler/diagnostics.h"
#include "importers/midi_reader.h"
#include "importers/midi_voices.h"
#include "importers/source_import.h"
#include "importers/source_kind.h"
#include "lsp/document_compile.h"
#include "lsp/documents.h"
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
#include "web/answers.h"
#include "writers/formats.h"

namespace {

using web::Answer;
using web::AnswerBytes;
using web::Failure;
using web::Guarded;
using web::JsonOut;

const char* kSeverityNames[] = {"error", "warning", "note"};

// The document of a text: its lines indexed as the language server indexes
// an open document, for the positions of the findings.
lsp::Document DocumentOf(std::string_view text) {
  const std::string key = std::string("\x01web/compile");
  lsp::Document doc = lsp::OpenDocument(key, std::string(text), 0);
  lsp::CloseDocument(key);
  return doc;
}

// The findings in the batch modes' order, each at its line and columns in
// UTF-16 code units (1-based, the end past the word it names; 0 with no
// column), its byte column beside them as the native diagnostics print it.
void WriteFindings(JsonOut& out, std::string_view text, std::vector<KeptDiagnostic>* findings) {
  OrderDiagnostics(findings);
  const lsp::Document doc = DocumentOf(text);
  out.BeginArray();
  for (const KeptDiagnostic& f : *findings) {
    uint32_t column = 0, end = 0;
    if (f.line != 0 && f.line <= lsp::LineCount(doc)) {
      const lsp::FindingRange range = lsp::RangeOfFinding(doc, f);
      if (f.column != 0) column = range.start + 1;
      end = range.end + 1;
    }
    out.BeginObject()
        .Member("line", f.line)
        .Member("column", column)
        .Member("endColumn", end)
        .Member("byteColumn", f.column)
        .Member("severity", kSeverityNames[static_cast<int>(f.kind)])
        .Member("message", f.text)
        .End();
  }
  out.End();
}

std::vector<std::string> Utf8Lines(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  for (const std::string& l : lines) out.push_back(platform::Cp437ToUtf8(l));
  return out;
}

// The options of a command line (its words, without the program's name,
// each ended by a NUL, in size bytes) as the command line parses them.
bool ParseArgs(const char* args, size_t size, Options* options, std::string* why) {
  std::vector<std::string> words{"dezazur"};
  const std::string_view all(args, size);
  for (size_t at = 0; at < all.size();) {
    const size_t end = all.find('\0', at);
    if (end == std::string_view::npos) {
      *why = "the options are words, each ended by a NUL";
      return false;
    }
    words.emplace_back(all.substr(at, end - at));
    at = end + 1;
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

/// Compiles the text (size bytes) as the file `name` would be: {ok, phases,
/// phaseLines, diagnostics, log}; the .PLW's bytes in dz_bytes when it
/// compiled.
const char* dz_compile(const char* name, const char* text, size_t size, int werror) {
  return Guarded([&] {
    AnswerBytes().clear();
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
    if (ok) AnswerBytes() = EncodeMusicFile(table.data(), count);
    JsonOut out;
    out.BeginObject().Member("ok", ok).Member("phases", count).Key("phaseLines").BeginArray();
    for (uint16_t i = 1; i <= count; ++i) out.Number(lines[i]);
    out.End().Key("diagnostics");
    WriteFindings(out, source, &findings);
    out.Member("log", Utf8Lines(log.lines)).End();
    return Answer(out);
  });
}

/// Imports the tune (size bytes) named `name` with the import options of a
/// command line (args_size bytes of words, each ended by a NUL: --channel,
/// --track, --voice, --transpose, --seconds and the name): {ok, made, text,
/// log, diagnostics}; text is the ".MUS" source made, the diagnostics'
/// positions are in it.
const char* dz_import(const char* name, const char* bytes, size_t size, const char* args,
                      size_t args_size) {
  return Guarded([&] {
    AnswerBytes().clear();
    Options options;
    std::string why;
    if (!ParseArgs(args, args_size, &options, &why)) return Failure(why);
    // Named in the text made as the batch modes name the source.
    const std::string shown = platform::ShownName(NormalisedSourceName(name));
    const ImportedTune tune = ImportTune(std::string_view(bytes, size), SourceKindOfName(name),
                                         shown, ImportSettingsOf(options));
    std::vector<KeptDiagnostic> findings = tune.findings;
    JsonOut out;
    out.BeginObject()
        .Member("ok", tune.ok)
        .Member("made", tune.made)
        .Member("text", tune.text)
        .Member("log", Utf8Lines(tune.log))
        .Key("diagnostics");
    WriteFindings(out, tune.text, &findings);
    out.End();
    return Answer(out);
  });
}

/// The render's formats, the table's rows in its order: {formats: [{name,
/// alias, kind ("audio", "midi", "text", "game"), loop, rate, written}]};
/// written is false for a format this build cannot write (its audio files
/// are WAV alone, platform/sound/audio_file_web.cc).
const char* dz_formats() {
  static constexpr const char* kKinds[] = {"audio", "midi", "text", "game"};
  JsonOut out;
  out.BeginObject().Member("ok", true).Key("formats").BeginArray();
  for (const OutputFormat& f : kOutputFormats) {
    out.BeginObject().Member("name", f.name).Key("alias");
    if (f.alias != nullptr) {
      out.String(f.alias);
    } else {
      out.Null();
    }
    out.Member("kind", kKinds[static_cast<int>(f.kind)])
        .Member("loop", f.takes_loop)
        .Member("rate", f.takes_rate)
        .Member("written", f.kind != FormatKind::kAudio || f.audio == platform::AudioFormat::kWav)
        .End();
  }
  out.End().End();
  return Answer(out);
}

/// The voices of a MIDI file (size bytes) for a chooser: each channel with
/// notes, of every track (track 0) and of each track that has it, as
/// {channel, track, notes, lowest, highest} (MIDI note numbers), the ones
/// --channel and --track take, a channel of one track also with the name,
/// the General MIDI program (1..128, null for none) and its name, the most
/// notes at once and whether the import would choose it (as --voices lists
/// them); {ok: false, error} for a file that cannot be read.
const char* dz_midi_voices(const char* bytes, size_t size) {
  return Guarded([&] {
    const std::string_view file(bytes, size);
    const MelodyRead whole = ReadMidi(file, {});
    if (!whole.ok() && !LooksLikeMidi(file)) return Failure(whole.error.text);
    // The tracks the header counts (a big-endian 16-bit count after the
    // format), the first alone of a format-2 file, as the reader plays it.
    const auto byte = [&file](size_t i) { return static_cast<uint8_t>(file[i]); };
    const int format = file.size() >= 14 ? byte(8) << 8 | byte(9) : 0;
    const int tracks = file.size() >= 14 ? (format == 2 ? 1 : byte(10) << 8 | byte(11)) : 0;
    constexpr int kMostTracks = 64;
    const std::vector<MidiVoice> listed = ListMidiVoices(file);
    JsonOut out;
    out.BeginObject().Member("ok", true).Key("voices").BeginArray();
    bool any = false;
    for (int track = 0; track <= std::min(tracks, kMostTracks); ++track) {
      for (int channel = 1; channel <= 16; ++channel) {
        // A voice without notes is refused ("no notes on channel ...").
        const MelodyRead read = ReadMidi(file, {.channel = channel, .track = track});
        if (!read.ok() || read.melody.notes.empty()) continue;
        int lowest = 127, highest = 0;
        for (const MelodyNote& n : read.melody.notes) {
          lowest = std::min(lowest, n.pitch);
          highest = std::max(highest, n.pitch);
        }
        out.BeginObject()
            .Member("channel", channel)
            .Member("track", track)
            .Member("notes", read.melody.notes.size())
            .Member("lowest", lowest)
            .Member("highest", highest);
        // A channel of one track: what the file says of it, as --voices lists it.
        for (const MidiVoice& v : listed) {
          if (track == 0 || v.track != track || v.channel != channel) continue;
          out.Member("name", v.name);
          if (v.program > 0) {
            out.Member("program", v.program).Member("programName", GeneralMidiName(v.program));
          } else {
            out.Key("program").Null().Key("programName").Null();
          }
          out.Member("mostAtOnce", v.most_at_once).Member("chosen", v.chosen);
        }
        out.End();
        any = true;
      }
    }
    if (!any && !whole.ok()) return Failure(whole.error.text);
    out.End().End();
    return Answer(out);
  });
}

/// Opens the player on a command line of the render (args_size bytes of
/// words, each ended by a NUL: the import options, --begin, --end, --once
/// and the source's name, a file of the instance's folder), at the sample
/// rate: the tune loaded and the
/// player started as the render starts it, the log and the findings on
/// standard error. {ok, code}: code is the render's exit code for a tune
/// that cannot be played (1 not compiled, 2 the range refused).
const char* dz_player_open(const char* args, size_t args_size, int rate_hz) {
  return Guarded([&] {
    ClosePlayer();
    Options options;
    std::string why;
    if (!ParseArgs(args, args_size, &options, &why)) return Failure(why);
    SetImportOptions(options);
    int code = 0;
    if (!CompileLoggingTo(stderr, options.source, {.save = false, .path = ""})) {
      code = 1;
    } else if (!StartBatchPlayer(options.begin, options.end, options.once)) {
      code = 2;
    } else {
      player = std::make_unique<WebPlayer>(rate_hz);
      platform::SetToneOutput(&player->clock);
    }
    JsonOut out;
    out.BeginObject().Member("ok", code == 0).Member("code", code).End();
    return Answer(out);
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

/// The player's state: {tick, sample, phases, position, line, playing,
/// linked, speed, begin, end, atEnd, cells: {position, state, speed, watch,
/// link}}.
const char* dz_player_state() {
  return Guarded([&] {
    if (!player) return Failure("no tune is open");
    const uint16_t position = PlimaPosition();
    JsonOut out;
    out.BeginObject()
        .Member("ok", true)
        .Member("tick", platform::TicksFired() - player->first_tick)
        .Member("sample", player->clock.position())
        .Member("phases", PhaseCount)
        .Member("position", position)
        .Member("line", position <= kMaxPhases ? PhaseLine[position] : 0)
        .Member("playing", PlimaPlaying())
        .Member("linked", PlimaLinked())
        .Member("speed", PlimaSpeed())
        .Member("begin", PlimaBeginPos())
        .Member("end", PlimaEndPos())
        .Member("atEnd", PlimaAtEndPhase())
        .Key("cells")
        .BeginObject()
        .Member("position", CellsText(kPositionColumn, kPositionRow, kPositionWidth))
        .Member("state", CellsText(kPlayStateColumn, kPlayStateRow, 4))
        .Member("speed", CellsText(kSpeedNameColumn, kSpeedNameRow, 9))
        .Member("watch", CellsText(kWatchColumn, kWatchRow, kWatchWidth))
        .Member("link", CellsText(9, 4, 8))
        .End()
        .End();
    return Answer(out);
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
    JsonOut out;
    out.BeginObject().Member("ok", true).End();
    return Answer(out);
  });
}

/// Closes the player: silence, the tick unhooked.
void dz_player_close() { ClosePlayer(); }

}  // extern "C"
