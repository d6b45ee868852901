// The language server as an editor meets it: the program itself (dezazur
// --lsp) driven over pipes by a small client of the test's own
// (server_test.h), with a table of bad messages and the ways a client
// goes away. A whole session and the diagnostics: server_session_test.cc.
#include "lsp/server_test.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using lsp_testing::At;
using lsp_testing::json;
using lsp_testing::kSource;
using lsp_testing::Open;
using lsp_testing::Server;
using lsp_testing::Slurp;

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
      {"initialize again", framed(R"({"jsonrpc":"2.0","id":12,"method":"initialize","params":{}})"),
       -32600},
      {"a header without Content-Length", "Content-Type: x\r\n\r\n", -32700},
      {"a length that is no number", "Content-Length: twelve\r\n\r\n", -32700},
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
