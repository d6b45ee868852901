#include "platform/files/host_path.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(HostFolderAndLeafTest, SplitAtTheLastSlash) {
  struct Case {
    const char* path;
    const char* folder;
    const char* leaf;
    const char* ext;  // after the leaf's last "."
  };
  const Case cases[] = {
      {"TUNE.MUS", ".", "TUNE.MUS", "MUS"},
      {"dir/tune.mus", "dir", "tune.mus", "mus"},
      {"/tune.mus", "/", "tune.mus", "mus"},
      {"/a/b/c.pas", "/a/b", "c.pas", "pas"},
      {"a/tune.tar.gz", "a", "tune.tar.gz", "gz"},
      {"dir/", "dir", "", ""},
      {"", ".", "", ""},
      {"a.b/file", "a.b", "file", ""},
      {"./x", ".", "x", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HostFolder(c.path), c.folder) << c.path;
    EXPECT_EQ(HostLeaf(c.path), c.leaf) << c.path;
    EXPECT_EQ(HostExtension(c.path), c.ext) << c.path;
  }
}

}  // namespace
}  // namespace platform
