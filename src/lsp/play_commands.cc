// The play commands (workspace/executeCommand): dezazur.play with the
// arguments [uri, line] plays the document from the first phase at or after
// the line (0-based), dezazur.stop stops it. While a document plays, the
// notification dezazur/playing {uri, line} tells each change of the playing
// line (0-based); {uri, line: null} tells that playing stopped (the tune's
// end, a stop, another play, the document closed). dezazur.voices with
// [uri] of a MIDI file lists its voices, as --voices does: {voices: [{track,
// channel, name, program, programName, notes, lowest, highest, mostAtOnce,
// chosen, reason}]}.
#include "importers/midi_reader.h"
#include "importers/source_import.h"
#include "lsp/handlers.h"
#include "lsp/playing.h"

namespace lsp {

namespace {

const json kNoArguments = json::array();

json Play(const json& arguments) {
  if (!arguments.is_array() || arguments.size() < 2 || !arguments[0].is_string() ||
      !arguments[1].is_number_integer() || IntegerOf(arguments[1]) < 0) {
    throw RpcError(kInvalidParams, "dezazur.play takes [uri, line], the line from 0");
  }
  const std::string uri = arguments[0].get<std::string>();
  const Document* doc = FindDocument(uri);
  if (doc == nullptr) throw RpcError(kInvalidParams, "the document " + uri + " is not open");
  const int64_t line = IntegerOf(arguments[1]);
  // What played before is told first: its lines, then its stop.
  StopAndTell();
  std::string why;
  if (!PlayDocument(*doc, line > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(line), &why)) {
    StopPlaying();
    throw RpcError(kRequestFailed, why);
  }
  if (!PlayingAloud()) {
    Notify("window/showMessage", {{"type", 2}, {"message", "No sound device: playing silently."}});
  }
  return {{"playing", true}, {"sound", PlayingAloud()}};
}

json Stop() {
  StopAndTell();
  return {{"playing", false}};
}

// The host path of a file: URI ("file:///a%20b.mid": "/a b.mid").
std::string PathOfFileUri(const std::string& uri) {
  std::string_view rest = uri;
  if (rest.starts_with("file://")) rest.remove_prefix(7);
  std::string path;
  for (size_t i = 0; i < rest.size(); ++i) {
    auto hex = [](char c) {
      return c >= '0' && c <= '9'   ? c - '0'
             : c >= 'a' && c <= 'f' ? c - 'a' + 10
             : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                    : -1;
    };
    if (rest[i] == '%' && i + 2 < rest.size() && hex(rest[i + 1]) >= 0 && hex(rest[i + 2]) >= 0) {
      path += static_cast<char>(hex(rest[i + 1]) * 16 + hex(rest[i + 2]));
      i += 2;
    } else {
      path += rest[i];
    }
  }
  return path;
}

json Voices(const json& arguments) {
  if (!arguments.is_array() || arguments.empty() || !arguments[0].is_string()) {
    throw RpcError(kInvalidParams, "dezazur.voices takes [uri] of a MIDI file");
  }
  platform::MappedFile file;
  std::string why;
  if (!ReadImportFile(PathOfFileUri(arguments[0].get<std::string>()), &file, &why)) {
    throw RpcError(kRequestFailed, "cannot read the file: " + why);
  }
  if (!LooksLikeMidi(file.bytes())) throw RpcError(kRequestFailed, "no MIDI file");
  std::string error;
  const std::vector<MidiVoice> voices = ListMidiVoices(file.bytes(), &error);
  if (file.changed()) throw RpcError(kRequestFailed, std::string(kImportFileChanged));
  if (voices.empty()) throw RpcError(kRequestFailed, error);
  json list = json::array();
  for (const MidiVoice& v : voices) {
    list.push_back({{"track", v.track},
                    {"channel", v.channel},
                    {"name", v.name},
                    {"program", v.program},
                    {"programName", std::string(GeneralMidiName(v.program))},
                    {"notes", v.notes},
                    {"lowest", v.lowest},
                    {"highest", v.highest},
                    {"mostAtOnce", v.most_at_once},
                    {"chosen", v.chosen},
                    {"reason", v.reason}});
  }
  return {{"voices", list}};
}

}  // namespace

json CommandNames() { return json::array({"dezazur.play", "dezazur.stop", "dezazur.voices"}); }

json ExecuteCommand(const json& params) {
  const std::string command = params.at("command").get<std::string>();
  const auto given = params.find("arguments");
  const json& arguments = given == params.end() ? kNoArguments : *given;
  if (command == "dezazur.play") return Play(arguments);
  if (command == "dezazur.stop") return Stop();
  if (command == "dezazur.voices") return Voices(arguments);
  throw RpcError(kInvalidParams,
                 "no command " + command + ": dezazur.play, dezazur.stop and dezazur.voices");
}

void TellStopped(const std::string& uri) {
  if (!uri.empty()) Notify("dezazur/playing", {{"uri", uri}, {"line", nullptr}});
}

void StopAndTell() {
  TellPlayedLines();
  TellStopped(StopPlaying());
}

void TellPlayedLines() {
  const std::string uri = PlayingUri();
  if (uri.empty()) return;
  for (const int64_t line : TakePlayedLines()) {
    if (line >= 0) {
      Notify("dezazur/playing", {{"uri", uri}, {"line", line}});
    } else {
      // The tune's end: nothing plays any more.
      StopPlaying();
      TellStopped(uri);
      return;
    }
  }
}

}  // namespace lsp
