// The language server through a whole session, as an editor meets it: the
// diagnostics the batch modes print, open, break and mend a tune, the
// features (a deep outline, a hover in the client's kind of text), play and
// an edit while playing.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "lsp/server_test.h"
#include "testing/scratch_dir.h"

namespace {

using lsp_testing::At;
using lsp_testing::json;
using lsp_testing::kSource;
using lsp_testing::Open;
using lsp_testing::Server;
using lsp_testing::Slurp;
using lsp_testing::TextDocument;

// Runs the program with the arguments (a shell line), standard output and
// error into strings.
struct RunResult {
  int code;
  std::string out, err;
};
RunResult RunDezazur(const ScratchDir& dir, const std::string& args) {
  const std::string out = dir.Path("run.out"), err = dir.Path("run.err");
  const std::string line =
      std::string("'") + DEZAZUR_BINARY + "' " + args + " > '" + out + "' 2> '" + err + "'";
  const int status = std::system(line.c_str());
  return {WEXITSTATUS(status), Slurp(out), Slurp(err)};
}

// The batch modes' diagnostics of a file, as the protocol would carry them:
// "LINE:CHARACTER: SEVERITY: TEXT", 0-based (ASCII sources: a character is a
// byte).
std::vector<std::string> BatchDiagnostics(const ScratchDir& dir, const std::string& path) {
  const RunResult run =
      RunDezazur(dir, "--compile -o '" + dir.Path("out.plw") + "' '" + path + "'");
  std::vector<std::string> out;
  std::istringstream lines(run.err);
  std::string l;
  const std::string prefix = path + ":";
  while (std::getline(lines, l)) {
    if (!l.starts_with(path)) continue;
    std::string rest = l.substr(path.size());
    int line = 0, column = 0;
    if (rest.starts_with(":")) {
      const size_t a = rest.find(':', 1);
      line = std::stoi(rest.substr(1, a - 1));
      rest = rest.substr(a);
      if (std::isdigit(static_cast<unsigned char>(rest[1]))) {
        const size_t b = rest.find(':', 1);
        column = std::stoi(rest.substr(1, b - 1));
        rest = rest.substr(b);
      }
    }
    // rest: ": KIND: TEXT"
    out.push_back(std::to_string(line == 0 ? 0 : line - 1) + ":" +
                  std::to_string(column == 0 ? 0 : column - 1) + rest);
  }
  return out;
}

std::vector<std::string> ServerDiagnostics(const json& publish) {
  static const char* kKinds[] = {"", "error", "warning", "note"};
  std::vector<std::string> out;
  for (const json& d : publish["params"]["diagnostics"]) {
    out.push_back(std::to_string(d["range"]["start"]["line"].get<int>()) + ":" +
                  std::to_string(d["range"]["start"]["character"].get<int>()) + ": " +
                  kKinds[d["severity"].get<int>()] + ": " + d["message"].get<std::string>());
  }
  return out;
}

// Every source of the diagnostics corpus and the examples: the server
// publishes what --compile prints, text for text and position for position.
TEST(LanguageServer, DiagnosticsAreTheBatchModes) {
  ScratchDir dir;
  Server server;
  server.Initialize();
  std::vector<std::string> files;
  for (const auto& e :
       std::filesystem::directory_iterator(kSource + "/src/compiler/testdata/diagnostics")) {
    files.push_back(e.path().string());
  }
  for (const auto& e : std::filesystem::directory_iterator(kSource + "/examples")) {
    if (e.path().extension() == ".mus") files.push_back(e.path().string());
  }
  ASSERT_GT(files.size(), 8u);
  for (const std::string& file : files) {
    const std::string uri = "file://" + file;
    Open(server, uri, Slurp(file));
    const std::optional<json> publish = server.NextNotification("textDocument/publishDiagnostics");
    ASSERT_TRUE(publish) << file;
    EXPECT_EQ((*publish)["params"]["uri"], uri);
    EXPECT_EQ(ServerDiagnostics(*publish), BatchDiagnostics(dir, file)) << file;
  }
}

// One session: open, break and mend the tune, the label features, the
// canonical form, play from a line, stop, shut down.
TEST(LanguageServer, Session) {
  ScratchDir dir;
  const std::string tune_path = kSource + "/src/lsp/testdata/session.mus";
  const std::string text = Slurp(tune_path);
  const std::string uri = "file:///tunes/session.mus";
  Server server({"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + dir.Path("disk.raw")});
  server.Initialize();
  Open(server, uri, text);
  std::optional<json> publish = server.NextNotification("textDocument/publishDiagnostics");
  ASSERT_TRUE(publish);
  for (const json& d : (*publish)["params"]["diagnostics"]) EXPECT_NE(d["severity"], 1) << d.dump();

  // An edit that breaks the jump (line 8: "JMP :TOP" becomes "JMP :TOPP"),
  // then one that mends it.
  auto change = [&](int version, int line, int from, int to, const std::string& with) {
    server.Notify("textDocument/didChange", {{"textDocument", {{"uri", uri}, {"version", version}}},
                                             {"contentChanges",
                                              {{{"range",
                                                 {{"start", {{"line", line}, {"character", from}}},
                                                  {"end", {{"line", line}, {"character", to}}}}},
                                                {"text", with}}}}});
    return server.NextNotification("textDocument/publishDiagnostics");
  };
  publish = change(2, 8, 8, 8, "P");
  ASSERT_TRUE(publish);
  EXPECT_EQ((*publish)["params"]["version"], 2);
  const json& diagnostics = (*publish)["params"]["diagnostics"];
  ASSERT_FALSE(diagnostics.empty());
  EXPECT_EQ(diagnostics[0]["severity"], 1);
  EXPECT_EQ(diagnostics[0]["message"], "label ':TOPP' is not defined");
  EXPECT_EQ(diagnostics[0]["range"],
            json::parse(R"({"start":{"line":8,"character":4},"end":{"line":8,"character":9}})"));
  publish = change(3, 8, 8, 9, "");
  ASSERT_TRUE(publish);
  for (const json& d : (*publish)["params"]["diagnostics"]) EXPECT_NE(d["severity"], 1) << d.dump();

  // Hover: a note at the speed in force, a statement, a label.
  json hover = server.Request("textDocument/hover", At(uri, 4, 1));
  EXPECT_EQ(hover["result"]["contents"]["value"],
            "**4C**: 522.2 Hz, divisor 2285\n\n2 units × 1 tick at HYPERFAST = 2 ticks = 0.110 s "
            "(the speed of the last SPEED above)");
  hover = server.Request("textDocument/hover", At(uri, 10, 0));
  EXPECT_TRUE(hover["result"]["contents"]["value"].get<std::string>().starts_with("**REPEAT n**"));
  hover = server.Request("textDocument/hover", At(uri, 8, 6));
  EXPECT_EQ(hover["result"]["contents"]["value"],
            "Label `:TOP`: line 4, before phase 3; 1 jump goes there.");

  // Definition and references of :TOP from the jump.
  json answer = server.Request("textDocument/definition", At(uri, 8, 5));
  EXPECT_EQ(answer["result"]["range"]["start"], json::parse(R"({"line":3,"character":0})"));
  answer = server.Request("textDocument/references", {{"textDocument", TextDocument(uri)},
                                                      {"position", {{"line", 3}, {"character", 1}}},
                                                      {"context", {{"includeDeclaration", true}}}});
  EXPECT_EQ(answer["result"].size(), 2u);

  // Highlight: the definition written, the jump read; the outline: the
  // labels and the block.
  answer = server.Request("textDocument/documentHighlight", At(uri, 8, 6));
  ASSERT_EQ(answer["result"].size(), 2u) << answer.dump();
  EXPECT_EQ(answer["result"][0]["kind"], 3);
  EXPECT_EQ(answer["result"][1]["kind"], 2);
  answer = server.Request("textDocument/documentSymbol", {{"textDocument", TextDocument(uri)}});
  std::vector<std::string> outline;
  for (const json& symbol : answer["result"]) {
    outline.push_back(symbol["name"].get<std::string>() + " " +
                      symbol["detail"].get<std::string>() + " " +
                      std::to_string(symbol["range"]["end"]["line"].get<int>()));
  }
  EXPECT_EQ(outline, (std::vector<std::string>{":TOP line 4 3", ":OUT line 10 9",
                                               "REPEAT 1 plays 2 times 13"}));
  answer = server.Request("textDocument/prepareRename", At(uri, 9, 2));
  EXPECT_EQ(answer["result"]["placeholder"], ":OUT");

  // Rename: the label and its jump; a name past 10 characters is refused
  // with the rule.
  answer = server.Request("textDocument/rename", {{"textDocument", TextDocument(uri)},
                                                  {"position", {{"line", 7}, {"character", 8}}},
                                                  {"newName", ":GONE"}});
  const json& edits = answer["result"]["changes"][uri];
  ASSERT_EQ(edits.size(), 2u) << answer.dump();
  EXPECT_EQ(edits[0]["range"]["start"]["line"], 7);
  EXPECT_EQ(edits[1]["range"]["start"]["line"], 9);
  EXPECT_EQ(edits[1]["newText"], ":GONE");
  answer = server.Request("textDocument/rename", {{"textDocument", TextDocument(uri)},
                                                  {"position", {{"line", 3}, {"character", 1}}},
                                                  {"newName", ":BEGINNING1"}});
  EXPECT_EQ(answer["error"]["message"],
            "a label is known by its first 10 characters, colon included: ':BEGINNING1' would "
            "be kept as ':BEGINNING'");

  // Completion: the labels after JMP, the statements at a line's start.
  answer = server.Request("textDocument/completion", At(uri, 8, 4));
  std::vector<std::string> labels;
  for (const json& item : answer["result"]["items"]) labels.push_back(item["label"]);
  EXPECT_EQ(labels, (std::vector<std::string>{":TOP", ":OUT"}));
  answer = server.Request("textDocument/completion", At(uri, 1, 0));
  EXPECT_EQ(answer["result"]["items"].size(), 11u);

  // The canonical form: upper case, one blank, the block's body indented;
  // the comment kept.
  answer = server.Request("textDocument/formatting",
                          {{"textDocument", TextDocument(uri)}, {"options", json::object()}});
  ASSERT_EQ(answer["result"].size(), 1u) << answer.dump();
  EXPECT_EQ(answer["result"][0]["newText"],
            "; a tune for the session: a loop twice round, a block, the end\nSPEED HYPERFAST\n"
            "MOV X1 1\n:TOP\n4C 2\n4E 1\nDEC X1\nJZ X1 :OUT\nJMP :TOP\n:OUT\nREPEAT 1\n  4G 1\n"
            "  P 1\nENDREP\n5C 2\nENDPLW\n");

  // Play from a line: the lines told are those the trace's line column goes
  // through, played from the same line. From line 2 (0-based 1) the loop runs
  // once round and the block twice; from the label :OUT only the block.
  ScratchDir::Put(dir.Path("session.mus"), text);
  for (const int from : {1, 9}) {
    answer = server.Request("workspace/executeCommand",
                            {{"command", "dezazur.play"}, {"arguments", {uri, from}}});
    ASSERT_TRUE(answer.contains("result")) << answer.dump();
    std::vector<int> told;
    for (;;) {
      const std::optional<json> n = server.NextNotification("dezazur/playing", 20000);
      ASSERT_TRUE(n) << "no end of playing";
      EXPECT_EQ((*n)["params"]["uri"], uri);
      if ((*n)["params"]["line"].is_null()) break;
      told.push_back((*n)["params"]["line"].get<int>());
    }
    const RunResult trace = RunDezazur(dir, "--trace 200 --begin @" + std::to_string(from + 1) +
                                                " '" + dir.Path("session.mus") + "'");
    ASSERT_EQ(trace.code, 0) << trace.err;
    std::vector<int> traced;
    std::istringstream rows(trace.out);
    std::string row;
    while (std::getline(rows, row)) {
      std::istringstream f(row);
      std::string tick, position, left, playing, speed, tone, line;
      f >> tick >> position >> left >> playing >> speed >> tone >> line;
      const int l = std::stoi(line) - 1;
      if (playing == "1" && l >= 0 && (traced.empty() || traced.back() != l)) traced.push_back(l);
    }
    EXPECT_EQ(told, traced) << "from line " << from;
    EXPECT_EQ(told, from == 1 ? (std::vector<int>{4, 5, 11, 12, 11, 12, 14})
                              : (std::vector<int>{11, 12, 11, 12, 14}));
  }

  // Stop (nothing plays any more: no line comes), then the end.
  answer = server.Request("workspace/executeCommand", {{"command", "dezazur.stop"}});
  EXPECT_EQ(answer["result"]["playing"], false);
  answer = server.Request("shutdown", nullptr);
  EXPECT_TRUE(answer.contains("result") && answer["result"].is_null()) << answer.dump();
  server.Notify("exit", nullptr);
  EXPECT_EQ(server.WaitExit(), 0);
}

// An edit while playing: the new tune goes in between two ticks and the
// lines told are the new text's; an edit that fails leaves the old tune on.
TEST(LanguageServer, EditWhilePlaying) {
  ScratchDir dir;
  const std::string uri = "file:///tunes/loop.mus";
  Server server({"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + dir.Path("disk.raw")});
  server.Initialize();
  Open(server, uri, Slurp(kSource + "/src/lsp/testdata/loop.mus"));
  ASSERT_TRUE(server.NextNotification("textDocument/publishDiagnostics"));
  json answer = server.Request("workspace/executeCommand",
                               {{"command", "dezazur.play"}, {"arguments", {uri, 0}}});
  ASSERT_TRUE(answer.contains("result")) << answer.dump();
  auto line_told = [&] {
    const std::optional<json> n = server.NextNotification("dezazur/playing");
    return n ? (*n)["params"]["line"] : json("none");
  };
  // The loop plays lines 2, 3, 4 (0-based) round and round.
  for (int i = 0; i < 4; ++i) {
    const json l = line_told();
    EXPECT_TRUE(l == 2 || l == 3 || l == 4) << l;
  }
  // Two comment lines on top: the same phases now stand two lines lower.
  server.Notify(
      "textDocument/didChange",
      {{"textDocument", {{"uri", uri}, {"version", 2}}},
       {"contentChanges",
        {{{"range",
           {{"start", {{"line", 0}, {"character", 0}}}, {"end", {{"line", 0}, {"character", 0}}}}},
          {"text", "; one\n; two\n"}}}}});
  ASSERT_TRUE(server.NextNotification("textDocument/publishDiagnostics"));
  server.notifications.clear();
  for (int i = 0; i < 4; ++i) {
    const json l = line_told();
    EXPECT_TRUE(l == 4 || l == 5 || l == 6) << l;
  }
  // A failing edit: the old tune plays on.
  server.Notify(
      "textDocument/didChange",
      {{"textDocument", {{"uri", uri}, {"version", 3}}},
       {"contentChanges", {{{"text", "; one\n; two\nSPEED HYPERFAST\n:TOP\n4C 1\nJMP :NONE\n"}}}}});
  const std::optional<json> publish = server.NextNotification("textDocument/publishDiagnostics");
  ASSERT_TRUE(publish);
  EXPECT_EQ((*publish)["params"]["diagnostics"][0]["severity"], 1);
  server.notifications.clear();
  for (int i = 0; i < 4; ++i) {
    const json l = line_told();
    EXPECT_TRUE(l == 4 || l == 5 || l == 6) << l;
  }
  // Closing the document stops it.
  server.Notify("textDocument/didClose", {{"textDocument", TextDocument(uri)}});
  for (;;) {
    const json l = line_told();
    ASSERT_NE(l, "none");
    if (l.is_null()) break;
  }
  server.CloseInput();
  EXPECT_EQ(server.WaitExit(), 1);  // no shutdown came
}

// An outline of blocks nested 20000 deep: every block is in it, nested as
// deep as kMaxOutlineDepth, the deeper ones side by side.
TEST(LanguageServer, DeepOutline) {
  const int kBlocks = 20000;
  std::string text;
  for (int i = 0; i < kBlocks; ++i) text += "REPEAT 1\n";
  text += "4C 1\n";
  for (int i = 0; i < kBlocks; ++i) text += "ENDREP\n";
  Server server;
  server.Initialize();
  const std::string uri = "file:///deep.mus";
  Open(server, uri, text);
  ASSERT_TRUE(server.PublishFor(uri));
  const json answer =
      server.Request("textDocument/documentSymbol", {{"textDocument", TextDocument(uri)}});
  ASSERT_TRUE(answer.contains("result")) << answer.dump().substr(0, 200);
  // Walked without recursion: the symbols of each depth.
  std::vector<const json*> level = {&answer["result"]};
  size_t symbols = 0, depth = 0;
  while (!level.empty()) {
    std::vector<const json*> next;
    for (const json* list : level) {
      for (const json& s : *list) {
        ++symbols;
        next.push_back(&s["children"]);
      }
    }
    if (symbols > 0 && !next.empty()) ++depth;
    level.swap(next);
  }
  EXPECT_EQ(symbols, static_cast<size_t>(kBlocks));
  EXPECT_EQ(depth, 17u);  // depths 0 to 16
  const json& first = answer["result"][0];
  EXPECT_EQ(first["range"]["end"]["line"], 2 * kBlocks);
  EXPECT_TRUE(server.Request("shutdown", nullptr).contains("result"));
}

// A hover is in the first kind of text of the client's list that the server
// writes: markdown when the client names no list, plain text when it names
// neither (an editor that shows markdown as it stands).
TEST(LanguageServer, HoverInTheClientsKindOfText) {
  struct Case {
    json formats;  // capabilities.textDocument.hover.contentFormat; null: none
    std::string kind, value;
  };
  const std::string plain = "4C: 522.2 Hz, divisor 2285";
  const std::string markdown = "**4C**: 522.2 Hz, divisor 2285";
  const Case cases[] = {
      {nullptr, "markdown", markdown},
      {{"markdown", "plaintext"}, "markdown", markdown},
      {{"plaintext", "markdown"}, "plaintext", plain},
      {{"html", "plaintext"}, "plaintext", plain},
      {{"html"}, "plaintext", plain},
  };
  for (const Case& c : cases) {
    Server server;
    json capabilities = json::object();
    if (!c.formats.is_null()) capabilities["textDocument"]["hover"]["contentFormat"] = c.formats;
    ASSERT_TRUE(
        server.Request("initialize", {{"processId", nullptr}, {"capabilities", capabilities}})
            .contains("result"));
    Open(server, "file:///h.mus", "4C 1\n");
    const json hover = server.Request("textDocument/hover", At("file:///h.mus", 0, 0));
    EXPECT_EQ(hover["result"]["contents"]["kind"], c.kind) << c.formats;
    EXPECT_TRUE(hover["result"]["contents"]["value"].get<std::string>().starts_with(c.value))
        << c.formats << ": " << hover.dump();
  }
}

}  // namespace
