#include "toolkit/edit_number.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/pc/keyboard.h"
#include "platform/pc/pc_seams.h"
#include "platform/pc/text_console.h"
#include "platform/pc/video.h"
#include "toolkit/screen.h"
#include "toolkit/toolkit.h"

namespace {

constexpr uint8_t kEnter = 0x0D, kBs = 0x08, kCtrlY = 0x19, kEsc = 0x1B, kTab = 0x09;
// Extended keys are written as 0 and the scan code.
const std::vector<uint8_t> kHome = {0, 0x47}, kEnd = {0, 0x4F}, kLeft = {0, 0x4B},
                           kRight = {0, 0x4D}, kIns = {0, 0x52}, kDel = {0, 0x53}, kF1 = {0, 0x3B};

std::vector<uint8_t> Keys(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}
std::vector<uint8_t> K(std::string s) { return std::vector<uint8_t>(s.begin(), s.end()); }

std::string Cells(int x, int y, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += static_cast<char>(VideoBuffer[platform::CellOffset(x + i, y)]);
  return s;
}

class EditNumberTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::ResetTextConsole();
    platform::ResetKeyboard();
    InitToolkit();
  }
  void TearDown() override { platform::ResetKeyboard(); }
  // Runs the editor on keys that must make it return (they end with Enter on
  // an accepted value); a key left over means it returned too early.
  std::string Edit(std::string text, std::vector<uint8_t> keys, int32_t lo = 0, int32_t hi = 9999,
                   int width = 4) {
    for (uint8_t k : keys) platform::PushKey(k);
    platform::PushKey('!');  // a sentinel the editor must not read
    EditNumber(46, 2, width, &text, lo, hi);
    EXPECT_EQ(platform::ReadKey(), '!') << "the editor read past its Enter";
    return text;
  }
};

TEST_F(EditNumberTest, KeysAndModes) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<uint8_t> keys;
    std::string expected;
  } cases[] = {
      {"overwrite at the first column", "1234", Keys({K("5"), {kEnter}}), "5234"},
      {"full field ignores more", "12", Keys({kEnd, K("345"), {kEnter}}), "1234"},
      {"insert", "12", Keys({kHome, kIns, K("9"), {kEnter}}), "912"},
      {"insert on a full field overwrites", "1234", Keys({kHome, kIns, K("9"), {kEnter}}), "9234"},
      {"backspace at the first column", "12", Keys({{kBs}, {kEnter}}), "12"},
      {"backspace", "123", Keys({kEnd, {kBs}, {kEnter}}), "12"},
      {"del after the end", "12", Keys({kEnd, kDel, {kEnter}}), "12"},
      {"del under the cursor", "123", Keys({kRight, kDel, {kEnter}}), "13"},
      {"left stops at x", "12", Keys({kLeft, kLeft, K("7"), {kEnter}}), "72"},
      {"right stops at the end", "12", Keys({kRight, kRight, kRight, K("7"), {kEnter}}), "127"},
      {"ctrl-y empties", "123", Keys({{kCtrlY}, K("4"), {kEnter}}), "4"},
      {"ignored keys", "12", Keys({K("a+/"), {kEsc}, {kTab}, kF1, {kEnter}}), "12"},
      {"a longer text is cut", "123456", Keys({{kEnter}}), "1234"},
      {"leading zeros kept", "", Keys({K("007"), {kEnter}}), "007"},
  };
  for (const auto& c : cases) {
    SetUp();
    EXPECT_EQ(Edit(c.text, c.keys), c.expected) << c.name;
  }
}

TEST_F(EditNumberTest, EnterReturnsOnlyInsideTheLimits) {
  // 11, 0, 1.5 and a lone minus are refused with limits 1..10; 007 is taken.
  std::string text = Edit("11",
                          Keys({{kEnter},
                                {kCtrlY},
                                K("0"),
                                {kEnter},
                                {kCtrlY},
                                K("1.5"),
                                {kEnter},
                                {kCtrlY},
                                K("-"),
                                {kEnter},
                                {kCtrlY},
                                K("007"),
                                {kEnter}}),
                          1, 10);
  EXPECT_EQ(text, "007");
}

TEST_F(EditNumberTest, DisplayRule) {
  platform::PushKey(kEnter);
  std::string text = "1234";
  EditNumber(46, 2, 4, &text, 0, 9999);
  EXPECT_EQ(Cells(46, 2, 5), "1234 ");
  EXPECT_EQ(platform::WhereX(), 46);  // the cursor stays where the user left it
  // After a deletion the blank behind the text wipes the old last character.
  VideoBuffer[platform::CellOffset(51, 2)] = '#';
  for (uint8_t k : Keys({kEnd, {kBs}, {kBs}, {kEnter}})) platform::PushKey(k);
  EditNumber(46, 2, 4, &text, 0, 9999);
  EXPECT_EQ(Cells(46, 2, 6), "12   #");
  EXPECT_EQ(platform::WhereX(), 48);
}

TEST_F(EditNumberTest, NoValueAdmittedReturnsAtOnce) {
  std::string text = "1";
  platform::PushKey('!');
  EditNumber(46, 2, 4, &text, 1, 0);
  EXPECT_EQ(text, "1");
  EXPECT_EQ(platform::ReadKey(), '!');
}

TEST_F(EditNumberTest, QuitRequestLeavesTheTextAsGiven) {
  std::string text = "12";
  for (uint8_t k : K("99")) platform::PushKey(k);
  platform::EndOfInput();
  EditNumber(46, 2, 4, &text, 500, 600);
  EXPECT_EQ(text, "12");
  EXPECT_TRUE(platform::QuitRequested());
}

}  // namespace

// One key on a field state, without a screen: the text, the cursor and the
// mode afterwards.
TEST(HandleNumberKeyTest, OneKeyOnAFieldState) {
  struct Case {
    const char* name;
    NumberField before;
    bool extended;
    uint8_t key;
    NumberField after;
    bool cleared, enter;
  } cases[] = {
      {"digit overwrites", {"12", 0, false}, false, '5', {"52", 1, false}, false, false},
      {"digit inserts", {"12", 1, true}, false, '5', {"152", 2, true}, false, false},
      {"full field at its end", {"1234", 4, false}, false, '5', {"1234", 4, false}, false, false},
      {"home", {"123", 3, false}, true, 0x47, {"123", 0, false}, false, false},
      {"end", {"123", 0, false}, true, 0x4F, {"123", 3, false}, false, false},
      {"left at the start", {"12", 0, false}, true, 0x4B, {"12", 0, false}, false, false},
      {"right at the end", {"12", 2, false}, true, 0x4D, {"12", 2, false}, false, false},
      {"ins toggles", {"12", 1, false}, true, 0x52, {"12", 1, true}, false, false},
      {"del under the cursor", {"123", 1, false}, true, 0x53, {"13", 1, false}, false, false},
      {"backspace", {"123", 2, false}, false, 0x08, {"13", 1, false}, false, false},
      {"ctrl-y", {"123", 2, true}, false, 0x19, {"", 0, true}, true, false},
      {"enter", {"12", 1, false}, false, 0x0D, {"12", 1, false}, false, true},
      {"a letter does nothing", {"12", 1, false}, false, 'a', {"12", 1, false}, false, false},
      {"F1 does nothing", {"12", 1, false}, true, 0x3B, {"12", 1, false}, false, false},
  };
  for (const Case& c : cases) {
    NumberField field = c.before;
    const FieldKeyResult r = HandleNumberKey(&field, 4, c.extended, c.key);
    EXPECT_EQ(field.text, c.after.text) << c.name;
    EXPECT_EQ(field.cursor, c.after.cursor) << c.name;
    EXPECT_EQ(field.insert, c.after.insert) << c.name;
    EXPECT_EQ(r.cleared, c.cleared) << c.name;
    EXPECT_EQ(r.enter, c.enter) << c.name;
  }
}
