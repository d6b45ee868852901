// JSON-RPC 2.0 as the language server speaks it on standard output: answers
// to requests (a result or an error), and notifications. A handler that
// cannot answer with a result throws RpcError; the dispatch turns it, and
// any JSON access that finds the wrong type or a missing member, into the
// protocol's error answer, so no request goes unanswered.
#pragma once

#include <cstdio>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

namespace lsp {

using nlohmann::json;

/// The protocol's error codes.
enum ErrorCode : int {
  kParseError = -32700,
  kInvalidRequest = -32600,
  kMethodNotFound = -32601,
  kInvalidParams = -32602,
  kInternalError = -32603,
  kServerNotInitialized = -32002,
  kRequestFailed = -32803,
};

struct RpcError : std::runtime_error {
  RpcError(int code, const std::string& message) : std::runtime_error(message), code(code) {}
  int code;
};

/// Where messages go (standard output unless a test says otherwise).
void SetOutput(std::FILE* out);
/// Writes one message; false once the output has failed (the client gone).
bool Send(const json& message);
/// False once a write has failed.
bool OutputOk();

void Respond(const json& id, const json& result);
void RespondError(const json& id, int code, const std::string& message);
void Notify(const std::string& method, const json& params);

}  // namespace lsp
