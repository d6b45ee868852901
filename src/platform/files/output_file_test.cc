#include "platform/files/output_file.h"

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
#include "platform/files/dos_search.h"
#include "platform/files/text_file.h"
#include "testing/dos_files_fixture.h"
#include "testing/scratch_dir.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

TEST_F(DosFilesTest, OutputReplacesItsTargetAtomically) {
  Put("song.plw", "old bytes");
  struct stat st;
  ASSERT_EQ(stat(Host("song.plw").c_str(), &st), 0);
  ino_t old_ino = st.st_ino;
  {
    OutputFile out;
    ASSERT_TRUE(out.Create(Dos("SONG.PLW"), Host("song.mus")));
    EXPECT_EQ(out.target_host_path(), Host("song.plw"));
    ASSERT_TRUE(out.Write("new "));
    ASSERT_TRUE(out.Write(std::string(100000, 'b')));
    // Until the commit the old file is whole and the new bytes have no name
    // yet (or a hidden one, where the file system has no unnamed files).
    EXPECT_EQ(Get("song.plw"), "old bytes");
    std::set<std::string> during = Listing();
    during.erase("song.plw");
    ASSERT_LE(during.size(), 1u);
    for (const std::string& temp : during) EXPECT_EQ(temp.rfind(".song.plw.", 0), 0u) << temp;
    ASSERT_TRUE(out.Commit());
  }
  EXPECT_EQ(Get("song.plw"), "new " + std::string(100000, 'b'));
  EXPECT_EQ(Listing(), std::set<std::string>{"song.plw"});
  stat(Host("song.plw").c_str(), &st);
  EXPECT_NE(st.st_ino, old_ino);

  {
    OutputFile out;  // abandoned by its destructor
    ASSERT_TRUE(out.Create(Dos("SONG.PLW"), ""));
    ASSERT_TRUE(out.Write("never seen"));
  }
  EXPECT_EQ(Get("song.plw"), "new " + std::string(100000, 'b'));
  EXPECT_EQ(Listing(), std::set<std::string>{"song.plw"});
}

TEST_F(DosFilesTest, OutputNameTakesTheCaseOfTheTargetOrTheSource) {
  struct Case {
    const char* existing;  // already in the folder, or ""
    const char* dos;
    const char* like;
    const char* host;
  } cases[] = {
      {"song.plw", "SONG.PLW", "SONG.MUS", "song.plw"},
      {"Song.Plw", "song.plw", "song.mus", "Song.Plw"},
      {"", "TUNE.PLW", "tune.mus", "tune.plw"},
      {"", "tune.plw", "TUNE.MUS", "TUNE.PLW"},
      {"", "TUNE.PLW", "Tune.mus", "Tune.plw"},
      {"", "TUNE.PLW", "Tune.MUS", "Tune.PLW"},
      {"", "SONG.PLW", "Tune.mus", "SONG.plw"},
      {"", "SONG.PLW", "Tune", "SONG.PLW"},
      {"", "TUNE.PLW", "1234.567", "tune.plw"},
      {"", "TUNE.PLW", "", "TUNE.PLW"},
      {"", "FOLDER\\TUNE.PLW", "tune.mus", "Folder/tune.plw"},
      {"", "NOPE\\TUNE.PLW", "tune.mus", "NOPE/tune.plw"},
  };
  int row = 0;
  for (const Case& c : cases) {
    std::string sub = "row" + std::to_string(row++);
    fs::create_directories(Host(sub + "/Folder"));
    if (*c.existing) Put(sub + "/" + c.existing, "");
    std::string like = std::string("/elsewhere/") + c.like;
    EXPECT_EQ(OutputHostPath(Dos(sub + "\\" + c.dos), like), Host(sub + "/" + c.host)) << c.dos;
  }

  OutputFile out;
  ASSERT_TRUE(out.Create(Dos("row2\\TUNE.PLW"), "/elsewhere/tune.mus"));
  ASSERT_TRUE(out.Write("x"));
  ASSERT_TRUE(out.Commit());
  EXPECT_EQ(Get("row2/tune.plw"), "x");
}

TEST_F(DosFilesTest, NewOutputHasTheUsualModeAndAReplacedOneKeepsItsMode) {
  mode_t mask = umask(027);
  {
    OutputFile out;
    ASSERT_TRUE(out.Create(Dos("NEW.PLW"), "new.mus"));
    ASSERT_TRUE(out.Write("x"));
    ASSERT_TRUE(out.Commit());
  }
  umask(mask);
  struct stat st;
  ASSERT_EQ(stat(Host("new.plw").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);

  chmod(Host("new.plw").c_str(), 0604);
  OutputFile out;
  ASSERT_TRUE(out.Create(Dos("NEW.PLW"), "new.mus"));
  ASSERT_TRUE(out.Commit());
  ASSERT_EQ(stat(Host("new.plw").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0604u);
}

TEST_F(DosFilesTest, OutputFailuresLeaveTheOldFileAndNoTemporary) {
  Put("song.plw", "old");
  fs::create_directory(Host("Dir.plw"));

  OutputFile missing;
  EXPECT_FALSE(missing.Create(Dos("NOPE\\SONG.PLW"), ""));
  EXPECT_FALSE(missing.Write("x"));
  EXPECT_FALSE(missing.Commit());
  EXPECT_EQ(missing.target_host_path(), Host("NOPE/SONG.PLW"));

  // A folder stands where the file should go: refused before any byte.
  OutputFile onto_dir;
  EXPECT_FALSE(onto_dir.Create(Dos("DIR.PLW"), ""));
  EXPECT_EQ(onto_dir.error(), EISDIR);
  EXPECT_FALSE(onto_dir.Write("x"));
  EXPECT_FALSE(onto_dir.Commit());
  EXPECT_EQ(Listing(), (std::set<std::string>{"Dir.plw", "song.plw"}));

  // A full disk, as the file size limit makes it: write() fails with EFBIG.
  struct rlimit old_limit;
  getrlimit(RLIMIT_FSIZE, &old_limit);
  struct rlimit small = old_limit;
  small.rlim_cur = 4096;
  auto old_handler = signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  OutputFile full;
  bool created = full.Create(Dos("SONG.PLW"), "");
  bool wrote = full.Write(std::string(10000, 'x'));
  setrlimit(RLIMIT_FSIZE, &old_limit);
  signal(SIGXFSZ, old_handler);
  EXPECT_TRUE(created);
  EXPECT_FALSE(wrote);
  EXPECT_EQ(Listing(), (std::set<std::string>{"Dir.plw", "song.plw"}));
  EXPECT_FALSE(full.Write("more"));
  EXPECT_FALSE(full.Commit());
  EXPECT_EQ(Get("song.plw"), "old");
  EXPECT_EQ(Listing(), (std::set<std::string>{"Dir.plw", "song.plw"}));
}

TEST_F(DosFilesTest, OutputToAReadOnlyFolderFails) {
  if (geteuid() == 0) GTEST_SKIP() << "a read-only folder does not refuse root";
  fs::create_directory(Host("ro"));
  Put("ro/song.plw", "old");
  chmod(Host("ro").c_str(), 0555);
  OutputFile out;
  EXPECT_FALSE(out.Create(Dos("RO\\SONG.PLW"), ""));
  EXPECT_FALSE(out.Commit());
  chmod(Host("ro").c_str(), 0755);
  EXPECT_EQ(Get("ro/song.plw"), "old");
  EXPECT_EQ(Listing("ro"), std::set<std::string>{"song.plw"});
}

// The check before any work asks of where the bytes land: through a user's
// link to its file's folder, in place for a device or an open file of /proc.
TEST_F(DosFilesTest, CanWriteFileAtFollowsLinks) {
  fs::create_directory(Host("songs"));
  fs::create_directory(Host("songs/sub"));
  const int held = open(Host("redirect").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(held, 0);
  fs::create_symlink("/proc/self/fd/" + std::to_string(held), Host("fd.plw"));
  fs::create_symlink(Host("gone/x.plw"), Host("dangling.plw"));
  fs::create_symlink("songs/sub", Host("folder.plw"));
  struct Case {
    std::string path;
    bool ok;
    std::string why;
  } cases[] = {
      {Host("songs/new.plw"), true, ""},
      {Host("songs/sub"), false, "it is a folder"},
      {Host("none/new.plw"), false, "no such folder " + Host("none")},
      {"/dev/null", true, ""},
      {Host("fd.plw"), true, ""},
      {Host("dangling.plw"), false, "no such folder " + Host("gone")},
      {Host("folder.plw"), false, "it is a folder"},
      {Host("songs/"), false, "no file name"},
  };
  for (const Case& c : cases) {
    std::string why;
    EXPECT_EQ(CanWriteFileAt(c.path, &why), c.ok) << c.path;
    EXPECT_EQ(why, c.why) << c.path;
  }
  close(held);
}

}  // namespace
}  // namespace platform
