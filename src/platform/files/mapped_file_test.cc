#include "platform/files/mapped_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "testing/scratch_dir.h"

namespace {

void Write(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Small files are read, large ones mapped: the same bytes, and the limit.
TEST(MappedFileTest, TheBytesOfSmallAndLargeFiles) {
  ScratchDir scratch;
  for (const size_t size : {size_t{0}, size_t{10}, size_t{64} << 10, size_t{300} << 10}) {
    std::string bytes(size, 'x');
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7);
    Write("f", bytes);
    platform::MappedFile file;
    bool whole = false;
    std::string why;
    ASSERT_TRUE(file.Open("f", size + 1, &whole, &why)) << size;
    EXPECT_TRUE(whole);
    EXPECT_EQ(file.bytes(), bytes) << size;
    ASSERT_TRUE(file.Open("f", size / 2, &whole, &why)) << size;
    EXPECT_EQ(whole, size == 0);
    EXPECT_EQ(file.bytes(), bytes.substr(0, size / 2)) << size;
    EXPECT_FALSE(file.changed());
  }
}

TEST(MappedFileTest, WhatCannotBeRead) {
  ScratchDir scratch;
  platform::MappedFile file;
  bool whole = false;
  std::string why;
  EXPECT_FALSE(file.Open("missing", 100, &whole, &why));
  EXPECT_EQ(why, "No such file or directory");
  EXPECT_FALSE(file.Open(".", 100, &whole, &why));
  EXPECT_EQ(why, "it is a folder");
}

// A mapped file cut short by another program: the lost bytes read as zeros
// and the file says it changed, where the process would have died of SIGBUS.
TEST(MappedFileTest, CutShortWhileMapped) {
  ScratchDir scratch;
  Write("f", std::string(size_t{256} << 10, 'y'));
  Write("g", std::string(size_t{128} << 10, 'z'));
  bool whole = false;
  std::string why;
  for (int round = 0; round < 2; ++round) {
    platform::MappedFile file;
    ASSERT_TRUE(file.Open("f", size_t{1} << 20, &whole, &why));
    // One mapped at a time: this one is read whole meanwhile.
    platform::MappedFile other;
    ASSERT_TRUE(other.Open("g", size_t{1} << 20, &whole, &why));
    EXPECT_EQ(other.bytes()[70000], 'z');
    ASSERT_EQ(truncate("f", 4096), 0);
    const std::string_view bytes = file.bytes();
    EXPECT_EQ(bytes[100], 'y');
    EXPECT_FALSE(file.changed());
    EXPECT_EQ(bytes[200000], '\0');
    EXPECT_EQ(bytes[bytes.size() - 1], '\0');
    EXPECT_TRUE(file.changed());
    EXPECT_FALSE(other.changed());
    Write("f", std::string(size_t{256} << 10, 'y'));
  }
}

}  // namespace
