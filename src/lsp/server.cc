#include "lsp/server.h"

#include <cstdio>
#include <string>
#include <string_view>

#include "machine/version.h"
#include "lsp/handlers.h"
#include "lsp/inbox.h"
#include "lsp/playing.h"
#include "lsp/positions.h"
#include "machine/start.h"
#include "machine/version.h"
#include "platform/process.h"

namespace lsp {

namespace {

enum class Stage { kStarting, kRunning, kShutDown };
Stage stage = Stage::kStarting;
bool exit_asked = false;

json Initialize(const json& params) {
  if (stage != Stage::kStarting) throw RpcError(kInvalidRequest, "initialize comes once");
  // UTF-8 positions when the client offers them (the compiler counts
  // bytes), else the protocol's UTF-16.
  SetPositionEncoding(PositionEncoding::kUtf16);
  const json encodings = params.value("capabilities", json::object())
                             .value("general", json::object())
                             .value("positionEncodings", json::array());
  if (encodings.is_array()) {
    for (const json& e : encodings) {
      if (e == "utf-8") SetPositionEncoding(PositionEncoding::kUtf8);
    }
  }
  stage = Stage::kRunning;
  return {{"capabilities",
           {{"positionEncoding", PositionEncodingName()},
            {"textDocumentSync",
             {{"openClose", true}, {"change", 2}, {"save", {{"includeText", false}}}}},
            {"hoverProvider", true},
            {"definitionProvider", true},
            {"referencesProvider", true},
            {"documentHighlightProvider", true},
            {"renameProvider", {{"prepareProvider", true}}},
            {"documentSymbolProvider", true},
            {"completionProvider", {{"triggerCharacters", json::array({":", " "})}}},
            {"documentFormattingProvider", true},
            {"executeCommandProvider", {{"commands", CommandNames()}}}}},
          {"serverInfo", {{"name", "dezazur"}, {"version", std::string(kProgramVersion)}}}};
}

json Initialized(const json&) { return nullptr; }

json Shutdown(const json&) {
  StopAndTell();
  stage = Stage::kShutDown;
  return nullptr;
}

json Exit(const json&) {
  exit_asked = true;
  return nullptr;
}

struct Method {
  std::string_view name;
  Handler handler;
};
const Method kMethods[] = {
    {"initialize", Initialize},
    {"initialized", Initialized},
    {"shutdown", Shutdown},
    {"exit", Exit},
    {"textDocument/didOpen", DidOpen},
    {"textDocument/didChange", DidChange},
    {"textDocument/didSave", DidSave},
    {"textDocument/didClose", DidClose},
    {"textDocument/hover", HoverRequest},
    {"textDocument/definition", DefinitionRequest},
    {"textDocument/references", ReferencesRequest},
    {"textDocument/documentHighlight", HighlightRequest},
    {"textDocument/prepareRename", PrepareRenameRequest},
    {"textDocument/rename", RenameRequest},
    {"textDocument/documentSymbol", SymbolsRequest},
    {"textDocument/completion", CompletionRequest},
    {"textDocument/formatting", FormattingRequest},
    {"workspace/executeCommand", ExecuteCommand},
};

const Method* FindMethod(std::string_view name) {
  for (const Method& m : kMethods) {
    if (m.name == name) return &m;
  }
  return nullptr;
}

// A notification cannot be answered: what went wrong goes to the client's log.
void LogWarning(const std::string& text) {
  Notify("window/logMessage", {{"type", 2}, {"message", "dezazur: " + text}});
}

void Fail(bool request, const json& id, int code, const std::string& text) {
  if (request) {
    RespondError(id, code, text);
  } else {
    LogWarning(text);
  }
}

}  // namespace

void HandleMessage(const std::string& body) {
  const json message = json::parse(body, nullptr, /*allow_exceptions=*/false);
  if (message.is_discarded()) {
    RespondError(nullptr, kParseError, "the message is not JSON");
    return;
  }
  if (!message.is_object()) {
    RespondError(nullptr, kInvalidRequest, "a message is one JSON object");
    return;
  }
  const bool request = message.contains("id");
  const json id = request ? message["id"] : json(nullptr);
  if (request && !id.is_string() && !id.is_number_integer()) {
    RespondError(nullptr, kInvalidRequest, "a request's id is a number or a string");
    return;
  }
  if (!message.contains("method") || !message["method"].is_string()) {
    // An answer to a request of the server's: it sends none that want one.
    if (request && (message.contains("result") || message.contains("error"))) return;
    RespondError(id, kInvalidRequest, "a message without a method");
    return;
  }
  const std::string method = message["method"].get<std::string>();
  const json params = message.contains("params") && !message["params"].is_null() ? message["params"]
                                                                                 : json::object();
  if (method != "exit") {
    if (stage == Stage::kStarting && method != "initialize") {
      if (request) RespondError(id, kServerNotInitialized, "initialize comes first");
      return;
    }
    if (stage == Stage::kShutDown && request) {
      RespondError(id, kInvalidRequest, "the server is shut down: only exit is left");
      return;
    }
  }
  const Method* m = FindMethod(method);
  if (m == nullptr) {
    // Unknown notifications ($/cancelRequest, $/setTrace, ...) are dropped.
    if (request) RespondError(id, kMethodNotFound, "no method " + method);
    return;
  }
  if (!params.is_object() && !params.is_array()) {
    Fail(request, id, kInvalidParams, method + ": params are an object");
    return;
  }
  try {
    const json result = m->handler(params);
    if (request) Respond(id, result);
  } catch (const RpcError& e) {
    Fail(request, id, e.code, e.what());
  } catch (const json::exception& e) {
    Fail(request, id, kInvalidParams, method + ": " + e.what());
  } catch (const std::exception& e) {
    Fail(request, id, kInternalError, method + ": " + e.what());
  }
}

int RunLanguageServer() {
  StartReading(stdin);
  for (;;) {
    InboxItem item = TakeInboxItem();
    switch (item.kind) {
      case InboxItem::kWake:
        break;
      case InboxItem::kBroken:
        RespondError(nullptr, kParseError, "a broken frame: " + item.body);
        break;
      case InboxItem::kEnd:
        exit_asked = true;
        break;
      case InboxItem::kMessage:
        HandleMessage(item.body);
        break;
    }
    TellPlayedLines();
    if (exit_asked || !OutputOk()) break;
  }
  ShutDownPlayer();
  return stage == Stage::kShutDown && OutputOk() ? 0 : 1;
}

void RunLanguageServerProgram(int argc, char** argv) {
  platform::StartHost(argc, argv, platform::Session::kServer);
  StartModules();
  platform::Halt(RunLanguageServer());
}

}  // namespace lsp
