#include "lsp/documents.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A change mends the line index: it is the index of the new text made anew,
// whatever line ends the change takes away, puts in or joins.
TEST(DocumentsTest, AChangeKeepsTheLineIndex) {
  struct Case {
    const char* text;
    size_t from, to;
    const char* with;
  };
  const Case cases[] = {
      {"a\nb\nc\n", 2, 2, "x\ny\n"},  // lines put in
      {"a\nb\nc\n", 1, 4, ""},        // lines taken out
      {"a\r\nb\r\n", 2, 2, "z"},      // between CR and LF: CR alone, then LF alone
      {"a\rb", 2, 2, "\n"},           // LF put after a CR: one line end
      {"a\r\nb", 1, 2, ""},           // the CR of a CR LF taken
      {"a\r", 2, 2, "\n"},            // at the end
      {"", 0, 0, "one\r\ntwo\rthree\n"},
      {"x\ny\nz", 0, 5, ""},  // all of it
      {"x\ny\nz", 4, 99, "\n\n"},
      {"\n\n\n\n", 0, 1, "\r"},
  };
  for (const Case& c : cases) {
    lsp::Document& doc = lsp::OpenDocument("file:///changed.mus", c.text, 1);
    lsp::ReplaceText(doc, c.from, c.to, c.with);
    const std::vector<size_t> mended = doc.line_starts;
    const lsp::Document& fresh = lsp::OpenDocument("file:///fresh.mus", doc.text, 1);
    EXPECT_EQ(mended, fresh.line_starts)
        << "'" << c.text << "' [" << c.from << ", " << c.to << ") := '" << c.with << "'";
    // The same change sent as the whole new text.
    const std::string changed = doc.text;
    lsp::Document& whole = lsp::OpenDocument("file:///whole.mus", c.text, 1);
    lsp::SetText(whole, changed);
    EXPECT_EQ(whole.text, changed);
    EXPECT_EQ(whole.line_starts, fresh.line_starts) << "'" << c.text << "' := '" << changed << "'";
  }
}

}  // namespace
