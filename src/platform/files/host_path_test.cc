#include "platform/files/host_path.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(HostFolderAndLeafTest, SplitAtTheLastSlash) {
  struct Case {
    const char* path;
    const char* folder;
    const char* leaf;
  };
  const Case cases[] = {
      {"TUNE.MUS", ".", "TUNE.MUS"},
      {"dir/tune.mus", "dir", "tune.mus"},
      {"/tune.mus", "/", "tune.mus"},
      {"/a/b/c.pas", "/a/b", "c.pas"},
      {"dir/", "dir", ""},
      {"", ".", ""},
      {"a.b/file", "a.b", "file"},
      {"./x", ".", "x"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HostFolder(c.path), c.folder) << c.path;
    EXPECT_EQ(HostLeaf(c.path), c.leaf) << c.path;
  }
}

}  // namespace
}  // namespace platform
