// The language server's messages from the JavaScript package: each one
// handled as the server's loop handles what its client sends, the messages
// it sends back collected as its standard output would have them. Only the
// build with the language server has it.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "lsp/handlers.h"
#include "lsp/rpc.h"
#include "lsp/server.h"
#include "web/answers.h"

extern "C" {

/// One message of the language server (a JSON-RPC body): the messages it
/// sends back, framed as on its standard output, in dz_bytes.
const char* dz_lsp(const char* body, size_t size) {
  return web::Guarded([&] {
    web::AnswerBytes().clear();
    char* buffer = nullptr;
    size_t length = 0;
    std::FILE* out = open_memstream(&buffer, &length);
    if (out == nullptr) return web::Failure("no memory for the answer");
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
    web::AnswerBytes().assign(buffer, length);
    std::free(buffer);
    web::JsonOut answer;
    answer.BeginObject().Member("ok", true).End();
    return web::Answer(answer);
  });
}

}  // extern "C"
