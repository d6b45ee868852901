#include "lsp/hover.h"

#include <gtest/gtest.h>

#include "lsp/completion.h"
#include "lsp/document_compile.h"
#include "lsp/labels.h"

namespace {

const char kTune[] =
    "SPEED SLOW\n"         // 0
    ":LONGLABEL12\n"       // 1
    "4A 8\n"               // 2
    "p 0\n"                // 3
    "SPEED FAST\n"         // 4
    "1c+ 65535\n"          // 5
    "JMP :LONGLABEL\n"     // 6
    "JMP :LONGLABEL12\n"   // 7
    "MOV X3 1\n"           // 8
    "JZ X3 :LONGLABEL\n";  // 9

// Line 7 names the label in full and fails the compile, so no phase is
// named: the label's phase is known only from a compile that got through.
lsp::Document& Tune() {
  lsp::Document& doc = lsp::OpenDocument("file:///h.mus", kTune, 1);
  lsp::CompileDocument(doc);
  return doc;
}

std::string HoverText(uint32_t line, size_t byte) {
  const std::optional<lsp::Hover> h = lsp::HoverAt(Tune(), line, byte);
  return h ? h->text : "(none)";
}

TEST(HoverTest, WhatEachWordMeans) {
  struct Case {
    uint32_t line;
    size_t byte;
    std::string text;
  };
  const Case cases[] = {
      {2, 0,
       "**4A**: 878.6 Hz, divisor 1358\n\n8 units × 4 ticks at SLOW = 32 ticks = 1.758 s (the "
       "speed "
       "of the last SPEED above)"},
      {2, 3,
       "**4A**: 878.6 Hz, divisor 1358\n\n8 units × 4 ticks at SLOW = 32 ticks = 1.758 s (the "
       "speed "
       "of the last SPEED above)"},
      {3, 0,
       "**pause**: 1 unit × 4 ticks at SLOW = 4 ticks = 0.220 s (the speed of the last SPEED "
       "above)"},
      // 65535 × 2 modulo 65536 is 65534 ticks.
      {5, 0,
       "**1C+**: 69.0 Hz, divisor 17292\n\n65535 units × 2 ticks at FAST = 65534 ticks = 3599.481 "
       "s "
       "(the speed of the last SPEED above)"},
      {0, 7, "**SLOW**: 4 ticks a unit"},
      {8, 1, "**MOV Xn v**: register Xn (X1..X15) := v, modulo 256; takes no time"},
      {8, 5,
       "**register X3**: one of the 15 byte registers X1..X15 (0..255), 0 when the player starts"},
      {1, 3,
       "Label `:LONGLABEL`: line 2; 2 jumps go there.\n\n`:LONGLABEL12` is kept as "
       "`:LONGLABEL`. A label is known by its first 10 characters, colon included; a jump names it "
       "by them."},
      {6, 6, "Label `:LONGLABEL`: line 2; 2 jumps go there."},
      {7, 6,
       "No label `:LONGLABEL12` is defined.\n\nA label is known by its first 10 characters, colon "
       "included; a jump names it by them. Write `:LONGLABEL`."},
  };
  for (const Case& c : cases)
    EXPECT_EQ(HoverText(c.line, c.byte), c.text) << c.line << ":" << c.byte;
}

TEST(LabelsTest, UsesFollowTheTenCharacterRule) {
  const lsp::Document& doc = Tune();
  const std::vector<lsp::LabelUse> uses = lsp::LabelUses(doc);
  const std::vector<lsp::LabelUse> same = lsp::UsesOfKey(uses, ":LONGLABEL");
  ASSERT_EQ(same.size(), 3u);  // the definition, line 6 and line 9, not line 7
  EXPECT_EQ(same[0].line, 1u);
  EXPECT_TRUE(same[0].definition);
  EXPECT_EQ(same[1].line, 6u);
  EXPECT_EQ(same[2].line, 9u);
  std::string why;
  EXPECT_TRUE(lsp::ValidLabelName(":END", &why));
  EXPECT_FALSE(lsp::ValidLabelName("END", &why));
  EXPECT_FALSE(lsp::ValidLabelName(":A B", &why));
  EXPECT_FALSE(lsp::ValidLabelName(":ABCDEFGHIJ", &why));
}

// The compile reads 100 characters of a line; a label's use still spans its
// whole word, so a rename puts the new name in place of all of it.
TEST(LabelsTest, AUseSpansItsWholeWord) {
  const std::string a150 = ":" + std::string(149, 'A');
  struct Case {
    std::string line;
    size_t byte, length;
  };
  const Case cases[] = {
      {a150, 0, 150},
      {"  " + a150 + " ; more", 2, 150},
      {"JMP " + a150, 4, 150},
      {"JZ X1 :SHORT", 6, 6},
  };
  for (const Case& c : cases) {
    const lsp::Document& doc = lsp::OpenDocument("file:///long.mus", c.line, 1);
    const std::vector<lsp::LabelUse> uses = lsp::LabelUses(doc);
    ASSERT_EQ(uses.size(), 1u) << c.line;
    EXPECT_EQ(uses[0].word.byte, c.byte) << c.line;
    EXPECT_EQ(uses[0].word.length, c.length) << c.line;
  }
}

TEST(CompletionTest, WhatMayStandThere) {
  const lsp::Document& doc = Tune();
  auto labels = [&](uint32_t line, size_t byte) {
    std::vector<std::string> out;
    for (const lsp::CompletionEntry& e : lsp::CompletionsAt(doc, line, byte))
      out.push_back(e.label);
    return out;
  };
  EXPECT_EQ(labels(6, 4), std::vector<std::string>{":LONGLABEL"});
  EXPECT_EQ(labels(9, 6), std::vector<std::string>{":LONGLABEL"});
  EXPECT_EQ(labels(9, 3).size(), 15u);  // the registers
  EXPECT_EQ(labels(0, 6).size(), 6u);   // the speeds
  EXPECT_EQ(labels(2, 3).size(), 0u);   // a note's length
}

}  // namespace
