#include "platform/files/dos_search.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "platform/files/dos_path.h"
#include "platform/files/output_file.h"
#include "platform/files/text_file.h"
#include "testing/dos_files_fixture.h"
#include "testing/scratch_dir.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

TEST_F(DosFilesTest, FindFirstAttributesTypesPatternsAndCase) {
  Put("tune.mus", "abc");
  Put(".hidden", "");
  Put("CASE.TXT", "");
  Put("case.txt", "");
  Put("Case.txt", "");
  Put("m\xe4\xdf.mus", "");
  Put("readonly.txt", "");
  fs::create_directory(Host("Songs"));
  Put("Songs/Song.Mus", "12345");
  Put("Songs/README", "");
  fs::create_directory(Host(".git"));
  ASSERT_EQ(mkfifo(Host("pipe").c_str(), 0644), 0);
  fs::create_symlink("/dev/zero", Host("zero"));
  fs::create_symlink(Host("tune.mus"), Host("link.mus"));
  chmod(Host("readonly.txt").c_str(), 0444);

  struct Case {
    std::string path;  // relative to the scratch folder unless absolute
    uint8_t mask;
    int code;
    const char* name;  // the entry found
  } cases[] = {
      {"TUNE.MUS", 0x23, 0, "tune.mus"},
      {"tune.mus", 0x00, 0, "tune.mus"},
      {".HIDDEN", 0x23, 0, ".hidden"},
      {".hidden", 0x21, kDosFileNotFound, ""},
      {"SONGS", 0x23, kDosFileNotFound, ""},
      {"SONGS", 0x10, 0, "Songs"},
      {".GIT", 0x10, kDosFileNotFound, ""},
      {".GIT", 0x12, 0, ".git"},
      {"SONGS\\SONG.MUS", 0x23, 0, "Song.Mus"},
      {"songs/song.mus", 0x23, 0, "Song.Mus"},
      {"PIPE", 0x37, kDosFileNotFound, ""},
      {"ZERO", 0x37, kDosFileNotFound, ""},
      {"LINK.MUS", 0x23, 0, "link.mus"},
      {"NOPE\\TUNE.MUS", 0x23, kDosPathNotFound, ""},
      {"TUNE.MUS\\X", 0x23, kDosPathNotFound, ""},
      {"MISSING.MUS", 0x23, kDosFileNotFound, ""},
      {"*.MUS", 0x23, 0, "link.mus"},
      {"T?NE.*", 0x23, 0, "tune.mus"},
      {"*.PLW", 0x23, kDosNoMoreFiles, ""},
      {"S*", 0x23, kDosNoMoreFiles, ""},
      {"SONGS\\*.*", 0x23, 0, "README"},
      {"SONGS\\S*", 0x23, 0, "Song.Mus"},
      {"SONGS\\SONG", 0x23, kDosFileNotFound, ""},
      {"SONGS\\SONG.*", 0x23, 0, "Song.Mus"},
      {"SONGS\\README.*", 0x23, 0, "README"},
      {"SONGS\\*.", 0x23, 0, "README"},
      {"SONGS\\S*.", 0x23, kDosNoMoreFiles, ""},
      {"SONGS\\README.", 0x23, 0, "README"},
      {"CASE.TXT", 0x23, 0, "CASE.TXT"},
      {"case.txt", 0x23, 0, "case.txt"},
      {"Case.txt", 0x23, 0, "Case.txt"},
      {"cASE.TXT", 0x23, 0, "CASE.TXT"},
      {"M\xe4\xdf.MUS", 0x23, 0, "m\xe4\xdf.mus"},
      {"M\xc4\xdf.MUS", 0x23, kDosFileNotFound, ""},
      {"READONLY.TXT", 0x23, 0, "readonly.txt"},
      {"/dev/zero", 0x37, kDosFileNotFound, ""},
      {"\\DEV\\ZERO", 0x37, kDosFileNotFound, ""},
      {"/dev", 0x23, kDosFileNotFound, ""},
  };
  for (const Case& c : cases) {
    std::string dos = c.path[0] == '/' || c.path[0] == '\\' ? c.path : Dos(c.path);
    SearchRec rec;
    EXPECT_EQ(FindFirst(dos, c.mask, &rec), c.code) << c.path;
    EXPECT_EQ(rec.name, c.name) << c.path;
    if (c.code == 0) {
      EXPECT_EQ(access(rec.host_path.c_str(), F_OK), 0) << c.path;
    }
  }

  SearchRec rec;
  ASSERT_EQ(FindFirst(Dos("songs\\song.mus"), 0x23, &rec), 0);
  EXPECT_EQ(rec.host_path, Host("Songs/Song.Mus"));
  EXPECT_EQ(rec.size, 5);
  EXPECT_EQ(rec.attr, kAttrArchive);
  ASSERT_EQ(FindFirst(Dos(".hidden"), 0x23, &rec), 0);
  EXPECT_EQ(rec.attr, kAttrArchive | kAttrHidden);
  ASSERT_EQ(FindFirst(Dos("songs"), 0x10, &rec), 0);
  EXPECT_EQ(rec.attr, kAttrDirectory);
  if (geteuid() != 0) {
    ASSERT_EQ(FindFirst(Dos("readonly.txt"), 0x23, &rec), 0);
    EXPECT_EQ(rec.attr, kAttrArchive | kAttrReadOnly);
  }
}

}  // namespace
}  // namespace platform
