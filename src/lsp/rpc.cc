#include "lsp/rpc.h"

#include "lsp/frame.h"

namespace lsp {

namespace {

std::FILE* output = stdout;
bool output_ok = true;

}  // namespace

void SetOutput(std::FILE* out) { output = out; }

bool Send(const json& message) {
  if (!output_ok) return false;
  // Texts the client sent may hold bytes that are not UTF-8: they go back
  // replaced, never as a failed answer.
  const std::string frame = Frame(message.dump(-1, ' ', false, json::error_handler_t::replace));
  output_ok = std::fwrite(frame.data(), 1, frame.size(), output) == frame.size() &&
              std::fflush(output) == 0;
  return output_ok;
}

bool OutputOk() { return output_ok; }

void Respond(const json& id, const json& result) {
  Send({{"jsonrpc", "2.0"}, {"id", id}, {"result", result}});
}

void RespondError(const json& id, int code, const std::string& message) {
  Send({{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", message}}}});
}

void Notify(const std::string& method, const json& params) {
  Send({{"jsonrpc", "2.0"}, {"method", method}, {"params", params}});
}

}  // namespace lsp
