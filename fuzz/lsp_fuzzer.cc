// libFuzzer target: the language server's input. The fuzzer's bytes are the
// stream a client writes: frames, read by the server's own frame reader, each
// body handled as the server's loop handles it, answers and notifications
// written to /dev/null. The server has been initialized and holds one open
// tune, so requests about it reach the language features. Playing is left
// out (it starts the machine's clock and sound), and so is shutdown, after
// which every later run would only be refused.
#include <stdio.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "lsp/frame.h"
#include "lsp/rpc.h"
#include "lsp/server.h"
#include "machine/start.h"
#include "platform/pc/text_console.h"

namespace {

void Setup() {
  platform::ResetTextConsole();
  StartModules();
  std::FILE* sink = std::fopen("/dev/null", "w");
  if (sink == nullptr) std::abort();
  lsp::SetOutput(sink);
  lsp::HandleMessage(
      R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"capabilities":{}}})");
  lsp::HandleMessage(
      R"({"jsonrpc":"2.0","method":"textDocument/didOpen","params":{"textDocument":{"uri":"file:///f.mus","languageId":"mus","version":1,"text":"SPEED fast\nMOV X1 2\n:TOP\n4C 4\nREPEAT 1\n  4E 2\nENDREP\nDEC X1\nJNZ X1 :TOP\nENDPLW\n"}}})");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = (Setup(), true);
  (void)ready;
  std::string bytes(reinterpret_cast<const char*>(data), size);
  std::FILE* in = fmemopen(bytes.data(), bytes.size(), "rb");
  if (in == nullptr) return 0;
  std::string body, why;
  for (int frames = 0; frames < 64; ++frames) {
    const lsp::FrameResult r = lsp::ReadFrame(in, &body, &why);
    if (r == lsp::FrameResult::kEnd) break;
    if (r != lsp::FrameResult::kMessage) continue;
    if (body.find("executeCommand") != std::string::npos ||
        body.find("shutdown") != std::string::npos) {
      continue;
    }
    lsp::HandleMessage(body);
  }
  std::fclose(in);
  return 0;
}
