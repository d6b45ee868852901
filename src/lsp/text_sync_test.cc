#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "lsp/inbox.h"
#include "lsp/rpc.h"
#include "lsp/server.h"

namespace {

using lsp::json;

std::string Message(const std::string& method, const json& params, int id = 0) {
  json m = {{"jsonrpc", "2.0"}, {"method", method}, {"params", params}};
  if (id != 0) m["id"] = id;
  return m.dump();
}

std::string Change(const std::string& uri, int version, const std::string& text) {
  return Message("textDocument/didChange", {{"textDocument", {{"uri", uri}, {"version", version}}},
                                            {"contentChanges", {{{"text", text}}}}});
}

// A didChange followed at once by another of the same document leaves the
// compile to that one: one publication, of the final text; a change of
// another document or another message between publishes each.
TEST(TextSyncTest, ChangesQueuedBehindEachOtherCompileOnce) {
  std::FILE* out = std::tmpfile();
  lsp::SetOutput(out);
  const std::string a = "file:///a.mus", b = "file:///b.mus";
  lsp::HandleMessage(Message("initialize", {{"capabilities", json::object()}}, 1));
  for (const std::string& uri : {a, b}) {
    lsp::HandleMessage(
        Message("textDocument/didOpen",
                {{"textDocument",
                  {{"uri", uri}, {"languageId", "mus"}, {"version", 1}, {"text", "4C 4\n"}}}}));
  }
  const std::string queued[] = {
      Change(a, 2, "4C 4\nBAD\n"),    // left to the next
      Change(a, 3, "4C 4\nWORSE\n"),  // a's final text: published
      Change(b, 2, "4C 4\nOTHER\n"),  // another document: published
      Change(a, 4, "4C 4\nNEXT\n"),   // a request follows: published
      Message("shutdown", nullptr, 2),
  };
  std::fseek(out, 0, SEEK_END);
  const long before = std::ftell(out);
  for (const std::string& m : queued) lsp::PostInboxItem({lsp::InboxItem::kMessage, m});
  for (size_t i = 0; i < std::size(queued); ++i) {
    lsp::InboxItem item = lsp::TakeInboxItem();
    lsp::HandleMessage(item.body);
  }
  std::fflush(out);
  std::fseek(out, before, SEEK_SET);
  std::string written;
  for (int c; (c = std::fgetc(out)) != EOF;) written += static_cast<char>(c);
  std::string published;
  for (size_t at = 0; (at = written.find("\r\n\r\n", at)) != std::string::npos;) {
    at += 4;
    const size_t end = written.find("Content-Length", at);
    const json m = json::parse(written.substr(at, end == std::string::npos ? end : end - at));
    if (m.value("method", "") != "textDocument/publishDiagnostics") continue;
    const json& p = m.at("params");
    published += p.at("uri").get<std::string>().substr(8) + " " +
                 std::to_string(p.at("version").get<int>()) + " " +
                 p.at("diagnostics").at(0).at("message").get<std::string>().substr(0, 12) + "; ";
  }
  EXPECT_EQ(published, "a.mus 3 unknown stat; b.mus 2 unknown stat; a.mus 4 unknown stat; ");
  lsp::SetOutput(stdout);
  std::fclose(out);
}

}  // namespace
