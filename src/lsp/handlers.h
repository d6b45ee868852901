// The server's handlers, one a method, grouped by concern: the documents'
// text and diagnostics (text_sync.cc), the language features
// (language_features.cc), playing (play_commands.cc). The dispatch
// (server.cc) names them in its table.
#pragma once

#include "lsp/hover.h"
#include "lsp/protocol.h"

namespace lsp {

// text_sync.cc
json DidOpen(const json& params);
json DidChange(const json& params);
json DidSave(const json& params);
json DidClose(const json& params);

// language_features.cc
json HoverRequest(const json& params);
json DefinitionRequest(const json& params);
json ReferencesRequest(const json& params);
json HighlightRequest(const json& params);
json PrepareRenameRequest(const json& params);
json RenameRequest(const json& params);
json SymbolsRequest(const json& params);
json CompletionRequest(const json& params);
json FormattingRequest(const json& params);
/// The kind of text hovers are answered in (initialize sets it).
void SetHoverFormat(HoverFormat format);

// play_commands.cc
json ExecuteCommand(const json& params);
/// Tells the client each playing line the player saw since the last call.
void TellPlayedLines();
/// Tells the client that the URI stopped playing (none when it is empty).
void TellStopped(const std::string& uri);
/// Stops playing and tells the client: the lines played first, then the stop.
void StopAndTell();
/// The commands the server offers.
json CommandNames();

}  // namespace lsp
