// The play commands (workspace/executeCommand): dezazur.play with the
// arguments [uri, line] plays the document from the first phase at or after
// the line (0-based), dezazur.stop stops it. While a document plays, the
// notification dezazur/playing {uri, line} tells each change of the playing
// line (0-based); {uri, line: null} tells that playing stopped (the tune's
// end, a stop, another play, the document closed).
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

}  // namespace

json CommandNames() { return json::array({"dezazur.play", "dezazur.stop"}); }

json ExecuteCommand(const json& params) {
  const std::string command = params.at("command").get<std::string>();
  const auto given = params.find("arguments");
  const json& arguments = given == params.end() ? kNoArguments : *given;
  if (command == "dezazur.play") return Play(arguments);
  if (command == "dezazur.stop") return Stop();
  throw RpcError(kInvalidParams, "no command " + command + ": dezazur.play and dezazur.stop");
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
