#include "lsp/formatting.h"

#include <gtest/gtest.h>

#include "lsp/document_compile.h"

namespace {

std::optional<std::string> Format(const std::string& text, std::string* why) {
  lsp::Document& doc = lsp::OpenDocument("file:///t.mus", text, 1);
  lsp::CompileDocument(doc);
  return lsp::FormattedText(doc, why);
}

TEST(FormattingTest, TheCanonicalForm) {
  struct Case {
    const char* name;
    std::string text, formatted;
  };
  const Case cases[] = {
      {"case and blanks", "speed\tfast\n  4c+    8\n", "SPEED FAST\n4C+ 8\n"},
      {"blocks indent their body, labels stay left",
       "REPEAT 2\n4C 1\n:IN\nrepeat 1\n; inner\n4D 1\nendrep\nENDREP\n",
       "REPEAT 2\n  4C 1\n:IN\n  REPEAT 1\n    ; inner\n    4D 1\n  ENDREP\nENDREP\n"},
      {"a trailing comment keeps its case", "4C 4 ; Keep Me\n", "4C 4 ; Keep Me\n"},
      {"a line that is no statement stays as written", "  hello World  \n4C\n",
       "hello World\n4C\n"},
      {"blank lines stay, emptied", "4C\n   \t\n4D\n", "4C\n\n4D\n"},
      {"past 10 words the line is kept", "4c 1 a b c d e f g h i j\n",
       "4c 1 a b c d e f g h i j\n"},
      {"CR LF line ends stay", "4c 1\r\n4d 2\r\n", "4C 1\r\n4D 2\r\n"},
      {"no line end at the end", "4c 1", "4C 1"},
      {"an unbalanced ENDREP", "ENDREP\n4C\n", "ENDREP\n4C\n"},
  };
  for (const Case& c : cases) {
    std::string why;
    const std::optional<std::string> got = Format(c.text, &why);
    ASSERT_TRUE(got) << c.name << ": " << why;
    EXPECT_EQ(*got, c.formatted) << c.name;
  }
}

// A line whose 255 characters the compile reads end inside its words: the
// canonical form would bring the cut word in whole and change the tune, so
// it is refused.
TEST(FormattingTest, AFormThatChangesTheTuneIsRefused) {
  std::string why;
  EXPECT_FALSE(Format(std::string(252, ' ') + "4C 8\n", &why));
  EXPECT_EQ(why,
            "the canonical form would not compile to the same tune: the text is left as it is");
}

}  // namespace
