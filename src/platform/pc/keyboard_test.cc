#include "platform/pc/keyboard.h"

#include <thread>

#include "gtest/gtest.h"
#include "platform/pc/pc_seams.h"

namespace platform {
namespace {

class KeyboardTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetKeyboard(); }
  void TearDown() override { ResetKeyboard(); }
};

// The buffer holds 15 keys, an extended one (0 and its scan code) as one;
// a front end waits for room before it reads more, so a flood stays outside.
TEST_F(KeyboardTest, FifteenKeysThenTheReaderWaits) {
  for (size_t i = 0; i < kKeyBufferKeys - 1; ++i) {
    ASSERT_TRUE(WaitForKeyRoom());
    PushKey(static_cast<uint8_t>('a' + i));
  }
  ASSERT_TRUE(WaitForKeyRoom());
  PushExtendedKey(0x53);  // Del: the 15th key
  EXPECT_TRUE(KeyBufferFull());

  // A reader with one more key waits until the foreground takes one.
  std::thread reader([] {
    if (WaitForKeyRoom()) PushKey('z');
  });
  EXPECT_EQ(ReadKey(), 'a');
  reader.join();
  EXPECT_TRUE(KeyBufferFull());
  for (size_t i = 1; i < kKeyBufferKeys - 1; ++i) EXPECT_EQ(ReadKey(), 'a' + i);
  EXPECT_EQ(ReadKey(), 0);
  EXPECT_EQ(ReadKey(), 0x53);
  EXPECT_EQ(ReadKey(), 'z');
  EXPECT_FALSE(KeyPressed());
}

// The quit request frees a waiting reader and tells it to stop.
TEST_F(KeyboardTest, TheQuitRequestReleasesAWaitingReader) {
  for (size_t i = 0; i < kKeyBufferKeys; ++i) PushKey('x');
  bool room = true;
  std::thread reader([&room] { room = WaitForKeyRoom(); });
  RequestQuit();
  reader.join();
  EXPECT_FALSE(room);
  EXPECT_EQ(ReadKey(), 'Q');
}

// Raw bytes stay bytes: a 0 pushed alone is a code of its own, so the
// headless front end's "\0\123" is Del as before.
TEST_F(KeyboardTest, RawBytesAreReadAsPushed) {
  const uint8_t bytes[] = {0x0D, 0x00, 0x53, 'Q'};
  for (uint8_t b : bytes) PushKey(b);
  for (uint8_t b : bytes) EXPECT_EQ(ReadKey(), b);
  EndOfInput();
  EXPECT_EQ(ReadKey(), 'Q');
  EXPECT_TRUE(QuitRequested());
}

}  // namespace
}  // namespace platform
