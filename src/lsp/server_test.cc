// The language server as an editor meets it: the program itself (dezazur
// --lsp) driven over pipes by a small client of the test's own, through a
// whole session, a table of bad messages and the ways a client goes away.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "testing/scratch_dir.h"

extern char** environ;

namespace {

using nlohmann::json;

const std::string kSource = DEZAZUR_SOURCE_DIR;

std::string Slurp(const std::string& path) { return ScratchDir::Get(path); }

// The server in a child process, its standard input and output on pipes.
class Server {
 public:
  explicit Server(const std::vector<std::string>& env_extra = {}) {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) std::abort();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, in[1]);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
    for (const std::string& e : env_extra) env.push_back(e);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string binary = DEZAZUR_BINARY;
    std::string flag = "--lsp";
    char* argv[] = {binary.data(), flag.data(), nullptr};
    if (posix_spawn(&pid_, binary.c_str(), &actions, nullptr, argv, envp.data()) != 0) {
      ADD_FAILURE() << "cannot start " << binary << " (build the program dezazur first)";
      pid_ = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    to_ = in[1];
    from_ = out[0];
    signal(SIGPIPE, SIG_IGN);
  }
  ~Server() {
    CloseInput();
    if (from_ >= 0) close(from_);
    if (pid_ > 0 && !reaped_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

  void SendRaw(const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = write(to_, bytes.data() + done, bytes.size() - done);
      if (n <= 0) return;
      done += static_cast<size_t>(n);
    }
  }
  // Sends without waiting longer than the time for the pipe to take a byte:
  // false when it took none for that long (the server reads no more); what
  // was not written then waits for Pump.
  bool SendWithin(const std::string& bytes, int timeout_ms) {
    pending_ += bytes;
    for (;;) {
      Pump();
      if (pending_.empty()) return true;
      pollfd p{to_, POLLOUT, 0};
      if (poll(&p, 1, timeout_ms) <= 0) return false;
    }
  }
  // Writes what waits, as much as the pipe takes now.
  void Pump() {
    const int flags = fcntl(to_, F_GETFL);
    fcntl(to_, F_SETFL, flags | O_NONBLOCK);
    while (!pending_.empty()) {
      const ssize_t n = write(to_, pending_.data(), pending_.size());
      if (n <= 0) break;
      pending_.erase(0, static_cast<size_t>(n));
    }
    fcntl(to_, F_SETFL, flags);
  }
  void SendBody(const std::string& body) {
    SendRaw("Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
  }
  void Send(const json& message) { SendBody(message.dump()); }
  void Notify(const std::string& method, const json& params) {
    Send({{"jsonrpc", "2.0"}, {"method", method}, {"params", params}});
  }

  // The next message within the time, or none.
  std::optional<json> Read(int timeout_ms = 10000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
      const size_t head = buffer_.find("\r\n\r\n");
      if (head != std::string::npos) {
        const size_t at = buffer_.find("Content-Length: ");
        const size_t length = std::stoul(buffer_.substr(at + 16, head - at - 16));
        if (buffer_.size() >= head + 4 + length) {
          json message = json::parse(buffer_.substr(head + 4, length));
          buffer_.erase(0, head + 4 + length);
          return message;
        }
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                            deadline - std::chrono::steady_clock::now())
                            .count();
      if (left <= 0) return std::nullopt;
      pollfd p{from_, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left)) <= 0) return std::nullopt;
      char chunk[65536];
      const ssize_t n = read(from_, chunk, sizeof chunk);
      if (n <= 0) return std::nullopt;
      buffer_.append(chunk, static_cast<size_t>(n));
    }
  }

  // A request; the answer (notifications on the way are kept).
  json Request(const std::string& method, const json& params) {
    const int id = ++next_id_;
    Send({{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", params}});
    return AnswerTo(id);
  }
  json AnswerTo(const json& id) {
    for (;;) {
      std::optional<json> m = Read();
      if (!m) return json{{"error", {{"code", 0}, {"message", "no answer"}}}};
      if (m->contains("id") && (*m)["id"] == id && !m->contains("method")) return *m;
      notifications.push_back(*m);
    }
  }
  // The next notification of the method (kept ones first).
  std::optional<json> NextNotification(const std::string& method, int timeout_ms = 10000) {
    for (size_t i = 0; i < notifications.size(); ++i) {
      if (notifications[i]["method"] == method) {
        json n = notifications[i];
        notifications.erase(notifications.begin() + static_cast<long>(i));
        return n;
      }
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (std::chrono::steady_clock::now() < deadline) {
      std::optional<json> m = Read(timeout_ms);
      if (!m) return std::nullopt;
      if ((*m)["method"] == method) return m;
      notifications.push_back(*m);
    }
    return std::nullopt;
  }

  // The next diagnostics published for the URI.
  std::optional<json> PublishFor(const std::string& uri) {
    for (;;) {
      std::optional<json> n = NextNotification("textDocument/publishDiagnostics");
      if (!n || (*n)["params"]["uri"] == uri) return n;
    }
  }

  void Initialize() {
    const json answer =
        Request("initialize", {{"processId", nullptr}, {"capabilities", json::object()}});
    ASSERT_TRUE(answer.contains("result")) << answer.dump();
    Notify("initialized", json::object());
  }

  void CloseInput() {
    if (to_ >= 0) close(to_);
    to_ = -1;
  }
  void CloseOutput() {
    if (from_ >= 0) close(from_);
    from_ = -1;
  }

  // The exit code, waiting up to the time; -1 when it does not end.
  int WaitExit(int timeout_ms = 10000) {
    if (pid_ <= 0) return -1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (std::chrono::steady_clock::now() < deadline) {
      int status = 0;
      const pid_t r = waitpid(pid_, &status, WNOHANG);
      if (r == pid_) {
        reaped_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      // Keep its output flowing while it ends.
      if (from_ >= 0) Read(10);
      usleep(10000);
    }
    return -1;
  }

  std::vector<json> notifications;

 private:
  pid_t pid_ = -1;
  int to_ = -1, from_ = -1;
  std::string buffer_;
  std::string pending_;  // bytes SendWithin could not write yet
  int next_id_ = 0;
  bool reaped_ = false;
};

json TextDocument(const std::string& uri) { return {{"uri", uri}}; }
json At(const std::string& uri, int line, int character) {
  return {{"textDocument", TextDocument(uri)},
          {"position", {{"line", line}, {"character", character}}}};
}
void Open(Server& s, const std::string& uri, const std::string& text) {
  s.Notify(
      "textDocument/didOpen",
      {{"textDocument", {{"uri", uri}, {"languageId", "mus"}, {"version", 1}, {"text", text}}}});
}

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

// Bad messages: each gets the protocol's error answer (id null where none
// could be read) and the server serves on.
TEST(LanguageServer, BadMessagesAreAnswered) {
  struct Case {
    const char* name;
    std::string bytes;  // sent as they are
    int code;           // the error code of the answer
  };
  auto framed = [](const std::string& body) {
    return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  };
  const std::string hover_unopened =
      R"({"jsonrpc":"2.0","id":9,"method":"textDocument/hover","params":{"textDocument":{"uri":"file:///none.mus"},"position":{"line":0,"character":0}}})";
  const Case cases[] = {
      {"not JSON", framed("{this is not json"), -32700},
      {"not UTF-8 JSON", framed("{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"\xff\"}"), -32700},
      {"an array", framed("[1,2,3]"), -32600},
      {"a number", framed("42"), -32600},
      {"no method", framed(R"({"jsonrpc":"2.0","id":3})"), -32600},
      {"an id of the wrong type", framed(R"({"jsonrpc":"2.0","id":{"a":1},"method":"shutdown"})"),
       -32600},
      {"an unknown method", framed(R"({"jsonrpc":"2.0","id":4,"method":"no/such"})"), -32601},
      {"a document never opened", framed(hover_unopened), -32602},
      {"params of the wrong shape",
       framed(
           R"({"jsonrpc":"2.0","id":5,"method":"textDocument/hover","params":{"textDocument":7}})"),
       -32602},
      {"params that are no object",
       framed(R"({"jsonrpc":"2.0","id":6,"method":"textDocument/hover","params":3})"), -32602},
      {"a negative position",
       framed(
           R"({"jsonrpc":"2.0","id":7,"method":"textDocument/hover","params":{"textDocument":{"uri":"file:///a.mus"},"position":{"line":-1,"character":0}}})"),
       -32602},
      {"play without arguments",
       framed(
           R"({"jsonrpc":"2.0","id":8,"method":"workspace/executeCommand","params":{"command":"dezazur.play"}})"),
       -32602},
      {"an unknown command",
       framed(
           R"({"jsonrpc":"2.0","id":10,"method":"workspace/executeCommand","params":{"command":"rm"}})"),
       -32602},
      {"play of a tune that does not compile",
       framed(
           R"({"jsonrpc":"2.0","id":11,"method":"workspace/executeCommand","params":{"command":"dezazur.play","arguments":["file:///bad.mus",0]}})"),
       -32803},
      {"play past the last line",
       framed(
           R"({"jsonrpc":"2.0","id":13,"method":"workspace/executeCommand","params":{"command":"dezazur.play","arguments":["file:///a.mus",4294967295]}})"),
       -32803},
      {"initialize again", framed(R"({"jsonrpc":"2.0","id":12,"method":"initialize","params":{}})"),
       -32600},
      {"a header without Content-Length", "Content-Type: x\r\n\r\n", -32700},
      {"a length that is no number", "Content-Length: twelve\r\n\r\n", -32700},
      // The rows after these are answered only when the stream is back in
      // step: after the body of a length that was read, at the next
      // Content-Length after one that was not.
      {"a length, then a line that is no header", "Content-Length: 5\r\nnot a header\r\n\r\nhello",
       -32700},
      {"a length with a sign", "Content-Length: +2\r\n\r\n{}", -32700},
      {"a length of 10^18", "Content-Length: 1000000000000000000\r\n\r\n[1]", -32700},
  };
  Server server;
  server.Initialize();
  Open(server, "file:///a.mus", "4C 4\n");
  Open(server, "file:///bad.mus", "JMP :NOWHERE\n");
  // A change of a document never opened is a notification: no answer, a
  // line in the client's log.
  server.Notify("textDocument/didChange",
                {{"textDocument", {{"uri", "file:///none.mus"}, {"version", 2}}},
                 {"contentChanges", {{{"text", "x"}}}}});
  ASSERT_TRUE(server.NextNotification("window/logMessage"));
  for (const Case& c : cases) {
    server.SendRaw(c.bytes);
    bool answered = false;
    while (std::optional<json> m = server.Read()) {
      if (m->contains("method")) continue;  // diagnostics on the way
      ASSERT_TRUE(m->contains("error")) << c.name << ": " << m->dump();
      EXPECT_EQ((*m)["error"]["code"], c.code) << c.name << ": " << m->dump();
      answered = true;
      break;
    }
    EXPECT_TRUE(answered) << c.name;
  }
  // A body past the limit is read past and answered; the stream stays in step.
  const std::string huge(70u << 20, ' ');
  server.SendRaw("Content-Length: " + std::to_string(huge.size()) + "\r\n\r\n");
  server.SendRaw(huge);
  json answer = server.AnswerTo(nullptr);
  EXPECT_EQ(answer["error"]["code"], -32700) << answer.dump();
  // A huge document (40000 lines) compiles: the table is full.
  std::string big;
  for (int i = 0; i < 40000; ++i) big += "4C 1\n";
  Open(server, "file:///big.mus", big);
  const std::optional<json> publish = server.PublishFor("file:///big.mus");
  ASSERT_TRUE(publish);
  ASSERT_FALSE(publish->at("params").at("diagnostics").empty());
  EXPECT_EQ(publish->at("params").at("diagnostics").at(0).at("message"),
            "more than 2000 phases: the tune does not fit the table");
  // Still serving; after shutdown only exit is left.
  answer = server.Request("textDocument/hover", At("file:///a.mus", 0, 0));
  EXPECT_TRUE(answer.contains("result")) << answer.dump();
  server.Request("shutdown", nullptr);
  answer = server.Request("textDocument/hover", At("file:///a.mus", 0, 0));
  EXPECT_EQ(answer["error"]["code"], -32600);
  server.Notify("exit", nullptr);
  EXPECT_EQ(server.WaitExit(), 0);
}

// Messages that once brought the server down, each before initialize and
// after: nested 100000 deep (in the params, the id; a request, a
// notification), numbers past every integer's range. Each is answered as
// the protocol says (an error's code; 0: a result; -1: a notification,
// answered by nothing), and the server answers the next request.
TEST(LanguageServer, HostileMessagesLeaveItServing) {
  const int kDeep = 100000;
  const std::string deep_array = std::string(kDeep, '[') + std::string(kDeep, ']');
  std::string deep_object;
  for (int i = 0; i < kDeep; ++i) deep_object += R"({"a":)";
  deep_object += "1" + std::string(kDeep, '}');
  auto message = [](const std::string& members) {
    const std::string body = R"({"jsonrpc":"2.0",)" + members + "}";
    return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  };
  struct Case {
    const char* name;
    std::string bytes;
    int code;  // before initialize
    int code_initialized;
  };
  const Case cases[] = {
      {"a request, its params deep",
       message(R"("id":100,"method":"textDocument/hover","params":)" + deep_array), -32600, -32600},
      {"a request of no method, its params deep",
       message(R"("id":100,"method":"no/such","params":)" + deep_object), -32600, -32600},
      {"a request, its id deep", message(R"("method":"shutdown","id":)" + deep_array), -32600,
       -32600},
      {"a notification, its params deep",
       message(R"("method":"textDocument/didChange","params":{"x":)" + deep_object + "}"), -1, -1},
      {"a line past every integer",
       message(
           R"("id":100,"method":"textDocument/hover","params":{"textDocument":{"uri":"file:///a.mus"},"position":{"line":1e300,"character":18446744073709551615}})"),
       -32002, 0},
      {"a character below every integer",
       message(
           R"("id":100,"method":"textDocument/hover","params":{"textDocument":{"uri":"file:///a.mus"},"position":{"line":0,"character":-1e300}})"),
       -32002, -32602},
      {"a change, its version and range past every integer",
       message(
           R"("method":"textDocument/didChange","params":{"textDocument":{"uri":"file:///a.mus","version":-1e300},"contentChanges":[{"range":{"start":{"line":1e19,"character":1e19},"end":{"line":3e38,"character":1e300}},"text":"4D 1\n"}]})"),
       -1, -1},
  };
  for (const bool initialized : {false, true}) {
    Server server;
    if (initialized) {
      server.Initialize();
      Open(server, "file:///a.mus", "4C 4\n");
    }
    for (const Case& c : cases) {
      const int code = initialized ? c.code_initialized : c.code;
      server.SendRaw(c.bytes);
      const json answer = server.Request("textDocument/hover", At("file:///a.mus", 0, 0));
      EXPECT_TRUE(answer.contains(initialized ? "result" : "error"))
          << c.name << ": " << answer.dump();
      std::optional<json> got;
      for (const json& n : server.notifications) {
        if (!n.contains("method")) got = n;
      }
      server.notifications.clear();
      if (code == -1) {
        EXPECT_FALSE(got) << c.name << ": " << got->dump();
      } else if (!got) {
        ADD_FAILURE() << c.name << ": no answer";
      } else if (code == 0) {
        EXPECT_TRUE(got->contains("result")) << c.name << ": " << got->dump();
      } else {
        EXPECT_EQ((*got)["error"]["code"], code) << c.name << ": " << got->dump();
      }
    }
    server.Notify("exit", nullptr);
    EXPECT_EQ(server.WaitExit(), 1);  // no shutdown came
  }
}

// A lone half of a UTF-16 surrogate pair, as JavaScript writes it, is
// U+FFFD in the text; a whole pair and an escaped backslash are kept.
TEST(LanguageServer, LoneSurrogatesAreReplaced) {
  Server server;
  server.Initialize();
  const std::string uri = "file:///s.mus";
  const std::string open =
      R"({"jsonrpc":"2.0","method":"textDocument/didOpen","params":{"textDocument":{"uri":")" +
      uri +
      R"(","languageId":"mus","version":1,"text":"; a\ud800b \udc00 \ud83c\udfb5 \\ud800 \ud800\n4c 4\n"}}})";
  server.SendBody(open);
  ASSERT_TRUE(server.PublishFor(uri));
  const json answer =
      server.Request("textDocument/formatting",
                     {{"textDocument", TextDocument(uri)}, {"options", json::object()}});
  ASSERT_EQ(answer["result"].size(), 1u) << answer.dump();
  EXPECT_EQ(answer["result"][0]["newText"],
            "; a\xef\xbf\xbd"
            "b \xef\xbf\xbd \xf0\x9f\x8e\xb5 \\ud800 \xef\xbf\xbd\n4C 4\n");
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

// A client that sends requests and reads no answer: the server's answers
// fill the pipe to the client, and the server stops reading too while what
// it holds unhandled reaches the inbox's bound, so the pipe to it fills
// (before, it took all the client sent: 360 MB held for 350 MB). When the
// client reads again, every request is answered.
TEST(LanguageServer, AClientThatDoesNotReadFillsThePipeNotTheServer) {
  Server server;
  server.Initialize();
  const std::string uri = "file:///long.mus";
  std::string text;
  for (int i = 0; i < 20000; ++i) text += "4c 1\n";  // each formatting answer is as long
  Open(server, uri, text);
  ASSERT_TRUE(server.PublishFor(uri));
  const std::string pad(1u << 20, 'x');
  const size_t kGiveUp = 160u << 20;
  size_t sent = 0;
  int requests = 0;
  while (sent < kGiveUp) {
    const json request = {{"jsonrpc", "2.0"},
                          {"id", ++requests},
                          {"method", "textDocument/formatting"},
                          {"params", {{"textDocument", TextDocument(uri)}, {"pad", pad}}}};
    const std::string body = request.dump();
    const std::string frame = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    if (!server.SendWithin(frame, 3000)) break;
    sent += frame.size();
  }
  // The inbox (8 MiB), a message the reader holds and one the server
  // handles, and the pipes'.
  EXPECT_LT(sent, 24u << 20) << requests << " requests sent";
  int answered = 0, idle = 0;
  while (answered < requests && idle < 100) {
    server.Pump();
    const std::optional<json> m = server.Read(200);
    idle = m ? 0 : idle + 1;
    if (m && m->contains("id")) {
      EXPECT_TRUE(m->contains("result")) << m->dump().substr(0, 200);
      ++answered;
    }
  }
  EXPECT_EQ(answered, requests);
}

TEST(LanguageServer, RequestsBeforeInitializeAreRefused) {
  Server server;
  const json answer = server.Request("textDocument/hover", At("file:///a.mus", 0, 0));
  EXPECT_EQ(answer["error"]["code"], -32002);
  server.Notify("exit", nullptr);
  EXPECT_EQ(server.WaitExit(), 1);  // an exit without shutdown
}

// A client that goes away while a tune plays: standard input closed, or
// nobody reading its output any more. The server ends either way.
TEST(LanguageServer, EndsWhenTheClientGoes) {
  for (const bool close_output : {false, true}) {
    ScratchDir dir;
    Server server({"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + dir.Path("disk.raw")});
    server.Initialize();
    const std::string uri = "file:///tunes/loop.mus";
    Open(server, uri, Slurp(kSource + "/src/lsp/testdata/loop.mus"));
    const json answer = server.Request("workspace/executeCommand",
                                       {{"command", "dezazur.play"}, {"arguments", {uri, 0}}});
    ASSERT_TRUE(answer.contains("result")) << answer.dump();
    ASSERT_TRUE(server.NextNotification("dezazur/playing"));
    if (close_output) {
      server.CloseOutput();  // the next playing line finds no reader
    } else {
      server.CloseInput();
    }
    EXPECT_EQ(server.WaitExit(), 1) << (close_output ? "output closed" : "input closed");
  }
}

}  // namespace
