#include "lsp/server.h"

#include <cstdio>
#include <initializer_list>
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

// The member at the path of keys, or null where one is missing.
const json* Member(const json& value, std::initializer_list<const char*> path) {
  const json* at = &value;
  for (const char* key : path) {
    if (!at->is_object()) return nullptr;
    const auto it = at->find(key);
    if (it == at->end()) return nullptr;
    at = &*it;
  }
  return at;
}

json Initialize(const json& params) {
  if (stage != Stage::kStarting) throw RpcError(kInvalidRequest, "initialize comes once");
  // UTF-8 positions when the client offers them (the compiler counts
  // bytes), else the protocol's UTF-16.
  SetPositionEncoding(PositionEncoding::kUtf16);
  const json* encodings = Member(params, {"capabilities", "general", "positionEncodings"});
  if (encodings != nullptr && encodings->is_array()) {
    for (const json& e : *encodings) {
      if (e == "utf-8") SetPositionEncoding(PositionEncoding::kUtf8);
    }
  }
  // Hovers in the first kind of text the client names that the server
  // writes; markdown when it names none, plain text when it knows neither.
  SetHoverFormat(HoverFormat::kMarkdown);
  const json* formats = Member(params, {"capabilities", "textDocument", "hover", "contentFormat"});
  if (formats != nullptr && formats->is_array()) {
    SetHoverFormat(HoverFormat::kPlainText);
    for (const json& f : *formats) {
      if (f == "markdown" || f == "plaintext") {
        SetHoverFormat(f == "markdown" ? HoverFormat::kMarkdown : HoverFormat::kPlainText);
        break;
      }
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

// The deepest nesting of arrays and objects a message may have: the
// protocol's deepest messages nest about 8 deep.
constexpr int kMaxNesting = 64;

const json kNoId = nullptr;
const json kNoParams = json::object();

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The code unit of the \uXXXX escape at text[at] (at the backslash), or -1.
int EscapedUnit(std::string_view text, size_t at) {
  if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u') return -1;
  int unit = 0;
  for (size_t i = at + 2; i < at + 6; ++i) {
    const int d = HexDigit(text[i]);
    if (d < 0) return -1;
    unit = unit * 16 + d;
  }
  return unit;
}

// JavaScript's strings are UTF-16 and may hold half a surrogate pair, which
// JSON.stringify writes as an escape the JSON parser refuses. Each such half
// becomes U+FFFD (the escape is as long), so the message, and the document
// text in it, is kept. False, *out untouched, when there is none.
bool MendLoneSurrogates(const std::string& text, std::string* out) {
  bool mended = false;
  for (size_t at = text.find('\\'); at != std::string::npos; at = text.find('\\', at)) {
    const int unit = EscapedUnit(text, at);
    if (unit < 0) {
      at += 2;  // an escape of another kind (\\ among them): passed whole
      continue;
    }
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      const int next = EscapedUnit(text, at + 6);
      if (next >= 0xDC00 && next <= 0xDFFF) {
        at += 12;  // a whole pair
        continue;
      }
    }
    if (unit >= 0xD800 && unit <= 0xDFFF) {
      if (!mended) *out = text;
      mended = true;
      out->replace(at + 2, 4, "fffd");
    }
    at += 6;
  }
  return mended;
}

}  // namespace

void HandleMessage(const std::string& body) {
  std::string mended;
  const std::string& text = MendLoneSurrogates(body, &mended) ? mended : body;
  // The parse itself keeps its nesting on the heap, and so does the value's
  // destructor; copying a value and writing one recurse. A value nested
  // past the bound is cut off as it is read, so nothing deeper is ever kept.
  bool too_deep = false;
  const json::parser_callback_t bound = [&too_deep](int depth, json::parse_event_t event, json&) {
    if ((event == json::parse_event_t::object_start || event == json::parse_event_t::array_start) &&
        depth >= kMaxNesting) {
      too_deep = true;
      return false;
    }
    return true;
  };
  const json message = json::parse(text, bound, /*allow_exceptions=*/false);
  if (message.is_discarded()) {
    RespondError(nullptr, kParseError, "the message is not JSON");
    return;
  }
  if (!message.is_object()) {
    RespondError(nullptr, kInvalidRequest, "a message is one JSON object");
    return;
  }
  const bool request = message.contains("id");
  const json& id = request ? message["id"] : kNoId;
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
  if (too_deep) {
    Fail(request, id, kInvalidRequest,
         "a message nested deeper than " + std::to_string(kMaxNesting) + " levels");
    return;
  }
  const std::string method = message["method"].get<std::string>();
  const json& params =
      message.contains("params") && !message["params"].is_null() ? message["params"] : kNoParams;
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
