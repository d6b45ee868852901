#include "platform/files/binary_file.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/scratch_dir.h"

namespace platform {
namespace {

// A file is read whole up to the limit, whatever its size against the
// buffer's first room (its size and one byte) and the limit.
TEST(ReadByteFileTest, ReadsUpToTheLimitAndTellsWhetherThatIsTheWholeFile) {
  constexpr size_t kLimit = 10000;
  const size_t sizes[] = {0, 1, 4095, 4096, 4097, 8191, kLimit - 1, kLimit, kLimit + 1, 3 * kLimit};
  ScratchDir dir;
  for (const size_t size : sizes) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 + i / 251);
    const std::string path = dir.Path("f" + std::to_string(size));
    ScratchDir::Put(path, bytes);
    std::string data, error;
    bool whole = false;
    ASSERT_TRUE(ReadByteFile(path, kLimit, &data, &whole, &error)) << size << ": " << error;
    EXPECT_EQ(data, bytes.substr(0, kLimit)) << size;
    EXPECT_EQ(whole, size <= kLimit) << size;
  }
}

// A regular file whose size the system gives as 0 is still read as far as
// it goes: the room grows as it is read.
TEST(ReadByteFileTest, AFileOfUnknownSizeIsReadToItsEnd) {
  std::string data, error;
  bool whole = true;
  ASSERT_TRUE(ReadByteFile("/proc/self/status", 1 << 20, &data, &whole, &error)) << error;
  EXPECT_NE(data.find("Name:"), std::string::npos);
  EXPECT_NE(data.find("Pid:"), std::string::npos);
  EXPECT_FALSE(whole);  // more than the 0 bytes fstat said
}

}  // namespace
}  // namespace platform
