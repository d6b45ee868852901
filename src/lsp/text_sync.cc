// The documents' text as the client sends it, and the diagnostics of each
// compile: every didOpen, didChange and didSave compiles the text and
// publishes what the compile found, as the batch modes print it; a didChange
// followed at once by another of the same document leaves the compile to it.
#include <algorithm>

#include "lsp/document_compile.h"
#include "lsp/handlers.h"
#include "lsp/inbox.h"
#include "lsp/playing.h"
#include "lsp/positions.h"

namespace lsp {

namespace {

void Publish(const std::string& uri, const json& diagnostics, const json& version) {
  json params = {{"uri", uri}, {"diagnostics", diagnostics}};
  if (!version.is_null()) params["version"] = version;
  Notify("textDocument/publishDiagnostics", params);
}

void CompileAndPublish(Document& doc) {
  CompileDocument(doc);
  json diagnostics = json::array();
  for (const Finding& f : doc.findings) diagnostics.push_back(DiagnosticJson(doc, f));
  // The new tune plays before the client hears of it: the lines played
  // before the swap go first, everything after the diagnostics is the new
  // text's.
  SwapPlayingTune(doc);
  TellPlayedLines();
  Publish(doc.uri, diagnostics, doc.version);
}

// A didChange range, in the document's positions, as bytes of its text.
size_t OffsetOfJson(const Document& doc, const json& position) {
  return OffsetOf(doc, PositionNumber(position.at("line")),
                  PositionNumber(position.at("character")));
}

// A document's version, when the message gives one.
int64_t VersionOf(const json& item, int64_t otherwise) {
  const auto it = item.find("version");
  return it == item.end() || it->is_null() ? otherwise : IntegerOf(*it);
}

// Whether the next message is a didChange of the same document: then this
// change's compile would be thrown away by that one's, which compiles the
// text both leave, so typing into a long document compiles once a burst.
// Nothing else comes between, so no request sees a text not compiled.
bool AnotherChangeWaits(const std::string& uri) {
  return NextInboxMessageIs([&](const std::string& body) {
    if (body.find("\"textDocument/didChange\"") == std::string::npos) return false;
    const json next = json::parse(body, nullptr, false);
    if (!next.is_object() || next.value("method", json()) != "textDocument/didChange") return false;
    const json* params = next.contains("params") ? &next.at("params") : nullptr;
    return params != nullptr && params->is_object() && params->contains("textDocument") &&
           params->at("textDocument").is_object() &&
           params->at("textDocument").value("uri", json()) == uri;
  });
}

}  // namespace

json DidOpen(const json& params) {
  const json& item = params.at("textDocument");
  Document& doc = OpenDocument(item.at("uri").get<std::string>(),
                               item.at("text").get<std::string>(), VersionOf(item, 0));
  CompileAndPublish(doc);
  return nullptr;
}

json DidChange(const json& params) {
  Document& doc = DocumentOf(params);
  for (const json& change : params.at("contentChanges")) {
    const std::string text = change.at("text").get<std::string>();
    if (change.contains("range")) {
      const json& range = change.at("range");
      ReplaceText(doc, OffsetOfJson(doc, range.at("start")), OffsetOfJson(doc, range.at("end")),
                  text);
    } else {
      SetText(doc, text);
    }
  }
  doc.version = VersionOf(params.at("textDocument"), doc.version);
  if (!AnotherChangeWaits(doc.uri)) CompileAndPublish(doc);
  return nullptr;
}

json DidSave(const json& params) {
  Document& doc = DocumentOf(params);
  if (params.contains("text")) SetText(doc, params.at("text").get<std::string>());
  CompileAndPublish(doc);
  return nullptr;
}

json DidClose(const json& params) {
  const std::string uri = params.at("textDocument").at("uri").get<std::string>();
  if (FindDocument(uri) == nullptr)
    throw RpcError(kInvalidParams, "the document " + uri + " is not open");
  if (PlayingUri() == uri) TellStopped(StopPlaying());
  CloseDocument(uri);
  Publish(uri, json::array(), nullptr);
  return nullptr;
}

}  // namespace lsp
