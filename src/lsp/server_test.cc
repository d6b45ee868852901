// The language server as an editor meets it: the program itself (dezazur
// --lsp) driven over pipes by a small client of the test's own
// (server_test.h), with the messages that are bad or hostile and the ways a
// client goes away or stops reading. A whole session, the diagnostics and
// the features: server_session_test.cc.
#include "lsp/server_test.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using lsp_testing::At;
using lsp_testing::json;
using lsp_testing::kSource;
using lsp_testing::Open;
using lsp_testing::Server;
using lsp_testing::Slurp;
using lsp_testing::TextDocument;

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
