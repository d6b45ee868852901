// The language server's answer to typing: a didChange (one character put in,
// then taken out again, as an editor sends them) to the diagnostics written,
// for the 435-line minuet of the examples and a tune of 2000 phases. Each
// round is the server's whole step: the message parsed, the text changed,
// the compile with its checks, the diagnostics built and written.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "lsp/rpc.h"
#include "lsp/server.h"
#include "testing/scratch_dir.h"

namespace {

using lsp::json;

// 200 blocks of 10 phases: a label, notes, a pause, a counted loop back to
// the label, a repeat, a speed change and a jump on to the next block.
std::string Tune2000() {
  std::string tune = "; 2000 phases\n";
  for (int b = 0; b < 200; ++b) {
    const std::string label = ":B" + std::to_string(b);
    tune += label + "\n  4C 4\n  4E+ 2\n  P 1\n  MOV X1 3\n  DEC X1\n  JNZ X1 " + label +
            "\n  REPEAT 2\n  ENDREP\n  SPEED fast\n  JMP :B" + std::to_string(b + 1) + "\n";
  }
  return tune + ":B200\n";
}

// The tune of 2000 phases spread over 40,000 lines: from its fourth line on
// each line followed by comment lines, as a long annotated source is (line
// 3, which the change types into, stays the first note).
std::string Tune40000Lines() {
  const std::string tune = Tune2000();
  std::string out;
  size_t lines = 0;
  for (size_t at = 0; at < tune.size(); ++lines) {
    const size_t end = tune.find('\n', at) + 1;
    out.append(tune, at, end - at);
    at = end;
    for (int i = 0; i < 17 && lines >= 2 && lines < 40000; ++i, ++lines) {
      out += "; a note on the phrase\n";
    }
  }
  return out;
}

std::string Message(const std::string& method, const json& params, int id = 0) {
  json m = {{"jsonrpc", "2.0"}, {"method", method}, {"params", params}};
  if (id != 0) m["id"] = id;
  return m.dump();
}

void ChangeToDiagnostics(benchmark::State& state, const std::string& text) {
  std::FILE* sink = std::fopen("/dev/null", "w");
  lsp::SetOutput(sink);
  const std::string uri = "file:///bench.mus";
  lsp::HandleMessage(Message("initialize", {{"capabilities", json::object()}}, 1));
  lsp::HandleMessage(Message(
      "textDocument/didOpen",
      {{"textDocument", {{"uri", uri}, {"languageId", "mus"}, {"version", 1}, {"text", text}}}}));
  // A length of line 3 typed longer, then back.
  auto change = [&](int version, int from, int to, const std::string& with) {
    return Message("textDocument/didChange",
                   {{"textDocument", {{"uri", uri}, {"version", version}}},
                    {"contentChanges",
                     {{{"range",
                        {{"start", {{"line", 2}, {"character", from}}},
                         {"end", {{"line", 2}, {"character", to}}}}},
                       {"text", with}}}}});
  };
  const std::string put = change(2, 0, 0, ";"), take = change(3, 0, 1, "");
  bool in = false;
  for (auto _ : state) {
    lsp::HandleMessage(in ? take : put);
    in = !in;
  }
  lsp::SetOutput(stdout);
  std::fclose(sink);
}

void BM_DidChangeMinuet(benchmark::State& state) {
  ChangeToDiagnostics(state, ScratchDir::Get(DEZAZUR_SOURCE_DIR "/examples/minuet_in_g.mus"));
}
BENCHMARK(BM_DidChangeMinuet)->Unit(benchmark::kMicrosecond);

void BM_DidChange2000Phases(benchmark::State& state) { ChangeToDiagnostics(state, Tune2000()); }
BENCHMARK(BM_DidChange2000Phases)->Unit(benchmark::kMicrosecond);

void BM_DidChange40000Lines(benchmark::State& state) {
  ChangeToDiagnostics(state, Tune40000Lines());
}
BENCHMARK(BM_DidChange40000Lines)->Unit(benchmark::kMicrosecond);

// The server's round trip for the figures above: a request that does
// nothing (a hover where no word stands, on a short document), from its
// bytes to the answer written.
void BM_RoundTrip(benchmark::State& state) {
  std::FILE* sink = std::fopen("/dev/null", "w");
  lsp::SetOutput(sink);
  const std::string uri = "file:///trip.mus";
  lsp::HandleMessage(Message("initialize", {{"capabilities", json::object()}}, 1));
  lsp::HandleMessage(
      Message("textDocument/didOpen",
              {{"textDocument",
                {{"uri", uri}, {"languageId", "mus"}, {"version", 1}, {"text", "\n4C 4\n"}}}}));
  const std::string hover =
      Message("textDocument/hover",
              {{"textDocument", {{"uri", uri}}}, {"position", {{"line", 0}, {"character", 0}}}}, 2);
  for (auto _ : state) lsp::HandleMessage(hover);
  lsp::SetOutput(stdout);
  std::fclose(sink);
}
BENCHMARK(BM_RoundTrip)->Unit(benchmark::kMicrosecond);

// One didChange of 1000 ranged changes (a comment mark put at the start of
// 500 lines and taken away again, as an edit at many cursors sends them) on
// the tune of 2000 phases, to the diagnostics written.
void BM_ManyChangesInOneMessage(benchmark::State& state) {
  std::FILE* sink = std::fopen("/dev/null", "w");
  lsp::SetOutput(sink);
  const std::string uri = "file:///many.mus";
  lsp::HandleMessage(Message("initialize", {{"capabilities", json::object()}}, 1));
  lsp::HandleMessage(
      Message("textDocument/didOpen",
              {{"textDocument",
                {{"uri", uri}, {"languageId", "mus"}, {"version", 1}, {"text", Tune2000()}}}}));
  auto range = [](int line, int from, int to) {
    return json{{"start", {{"line", line}, {"character", from}}},
                {"end", {{"line", line}, {"character", to}}}};
  };
  json changes = json::array();
  for (int line = 1; line <= 500; ++line)
    changes.push_back({{"range", range(line, 0, 0)}, {"text", ";"}});
  for (int line = 1; line <= 500; ++line)
    changes.push_back({{"range", range(line, 0, 1)}, {"text", ""}});
  const std::string message =
      Message("textDocument/didChange",
              {{"textDocument", {{"uri", uri}, {"version", 2}}}, {"contentChanges", changes}});
  for (auto _ : state) lsp::HandleMessage(message);
  lsp::SetOutput(stdout);
  std::fclose(sink);
}
BENCHMARK(BM_ManyChangesInOneMessage)->Unit(benchmark::kMicrosecond);

}  // namespace
