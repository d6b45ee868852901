#include "platform/files/dos_path.h"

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
#include "platform/files/dos_search.h"
#include "platform/files/output_file.h"
#include "platform/files/text_file.h"
#include "testing/dos_files_fixture.h"
#include "testing/scratch_dir.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

TEST(SplitPathTest, DirectoryNameAndExtension) {
  struct Case {
    const char* path;
    const char* dir;
    const char* name;
    const char* ext;
  } cases[] = {
      {"tune", "", "tune", ""},
      {"a:\\songs\\tune", "a:\\songs\\", "tune", ""},
      {"..\\tune", "..\\", "tune", ""},
      {"tune.txt", "", "tune", ".txt"},
      {"C:\\TUNES.OLD\\SONG", "C:\\TUNES.OLD\\", "SONG", ""},
      {"A.B.C", "", "A.B", ".C"},
      {"song.v2.mus", "", "song.v2", ".mus"},  // the last extension: never song.plw
      {"C:\\TUNES\\SONG.V2", "C:\\TUNES\\", "SONG", ".V2"},
      {".song.mus", "", ".song", ".mus"},
      {"..", "", "", ".."},
      {"SONG.", "", "SONG", "."},
      {".", "", "", "."},
      {"C:SONG.MUS", "C:", "SONG", ".MUS"},
      {"/home/x/song.music", "/home/x/", "song", ".music"},
      {"A_VERY_LONG_FOLDER_NAME\\A_VERY_LONG_NAME.MUS", "A_VERY_LONG_FOLDER_NAME\\",
       "A_VERY_LONG_NAME", ".MUS"},
      {"", "", "", ""},
  };
  for (const Case& c : cases) {
    PathParts p = SplitPath(c.path);
    EXPECT_EQ(p.dir, c.dir) << c.path;
    EXPECT_EQ(p.name, c.name) << c.path;
    EXPECT_EQ(p.ext, c.ext) << c.path;
  }
}

TEST(HostPathTest, DriveSeparatorsAndMissingComponents) {
  struct Case {
    const char* dos;
    const char* host;
  } cases[] = {
      {"C:\\DZ_NO_SUCH_DIR\\TUNE.MUS", "/DZ_NO_SUCH_DIR/TUNE.MUS"},
      {"a:DZ_NO_SUCH_DIR\\x", "DZ_NO_SUCH_DIR/x"},
      {"/DZ_NO_SUCH_DIR//a\\\\b", "/DZ_NO_SUCH_DIR/a/b"},
      {"\\", "/"},
      {"C:\\", "/"},
      {"\\TMP", "/tmp"},
      {"\\DEV\\ZERO", "/dev/zero"},
  };
  for (const Case& c : cases) EXPECT_EQ(HostPath(c.dos), c.host) << c.dos;
}

TEST_F(DosFilesTest, HostPathMatchesEachComponentIgnoringCase) {
  fs::create_directory(Host("Songs"));
  Put("Songs/Song.Mus", "");
  Put("songs", "a file named like the folder");
  Put("CASE.TXT", "");
  Put("case.txt", "");
  Put("plain", "");
  Put("both", "");
  Put("both.", "");
  struct Case {
    const char* dos;
    const char* host;
  } cases[] = {
      // NAME. is NAME without an extension, as the directory search finds
      // it; an entry spelled with the dot comes first.
      {"PLAIN.", "plain"},
      {"SONGS\\SONG.MUS.", "Songs/SONG.MUS."},
      {"BOTH.", "both."},
      {"NEW.", "NEW."},
      {"SONGS\\SONG.MUS", "Songs/Song.Mus"},  // the folder, not the file "songs"
      {"SONGS\\NEW.PLW", "Songs/NEW.PLW"},
      {"NOPE\\SONG.MUS", "NOPE/SONG.MUS"},
      {"songs", "songs"},
      {"case.txt", "case.txt"},
      {"CASE.TXT", "CASE.TXT"},
      {"Case.Txt", "CASE.TXT"},
      {"Songs\\..\\SONGS", "Songs/../songs"},
  };
  for (const Case& c : cases) EXPECT_EQ(HostPath(Dos(c.dos)), Host(c.host)) << c.dos;
}

TEST_F(DosFilesTest, OddNamesNeverCrash) {
  std::string deep;
  for (int i = 0; i < 6; ++i) deep += std::string(50, static_cast<char>('a' + i)) + "/";
  fs::create_directories(Host(deep));
  Put(deep + "tune.mus", "x");
  std::string deep_dos = deep;
  std::transform(deep_dos.begin(), deep_dos.end(), deep_dos.begin(), ::toupper);
  ASSERT_GT(Dos(deep_dos).size(), 300u);

  SearchRec rec;
  EXPECT_EQ(FindFirst(Dos(deep_dos + "TUNE.MUS"), 0x23, &rec), 0);
  EXPECT_EQ(rec.host_path, Host(deep + "tune.mus"));
  TextFile text;
  EXPECT_EQ(text.Open(Dos(deep_dos + "TUNE.MUS")), 0);

  struct Case {
    std::string dos;
    int code;       // of the search; opening for reading fails too
    bool writable;  // whether an output of that name can be made
  } cases[] = {
      {Dos(std::string(300, 'X')), kDosFileNotFound, false},
      {Dos(std::string(300, 'X') + "\\A"), kDosPathNotFound, false},
      {Dos("\xff\xfe\x80.MUS"), kDosFileNotFound, true},
      {Dos("."), kDosFileNotFound, false},
      {Dos(".."), kDosFileNotFound, false},
      {Dos(""), kDosFileNotFound, false},
      {"", kDosFileNotFound, false},
      {"C:", kDosFileNotFound, false},
      {Dos(std::string("TU\0NE.MUS", 9)), kDosFileNotFound, false},
      {Dos(std::string(5000, '*')), 0, false},  // finds the deep folder
      {Dos(std::string(200, '*') + std::string(100, '?') + "Q"), kDosNoMoreFiles, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FindFirst(c.dos, 0x37, &rec), c.code) << c.dos.size() << " bytes";
    EXPECT_NE(text.Open(c.dos), 0) << c.dos.size() << " bytes";
    OutputFile out;
    EXPECT_EQ(out.Create(c.dos, "") && out.Write("x") && out.Commit(), c.writable)
        << c.dos.size() << " bytes";
  }
  // Nothing but the deep folder and the one odd output was left behind.
  EXPECT_EQ(Listing(), (std::set<std::string>{deep.substr(0, 50), "\xff\xfe\x80.MUS"}));
}

// Where names differ only in case, the spelling the user typed wins for the
// source, its folders and what goes beside it; the others keep the rule of
// the exact spelling, then the byte-wise smallest.
TEST_F(DosFilesTest, TheTypedSpellingWinsOverCaseTwins) {
  for (const char* name : {"tune.mus", "TUNE.MUS", "sub/tune.mus", "SUB/tune.mus"}) {
    fs::create_directories(fs::path(Host(name)).parent_path());
    Put(name, name);
  }
  struct Case {
    std::string typed;
    std::string dos;
    std::string host;
  } cases[] = {
      {Host("tune.mus"), Dos("TUNE.MUS"), Host("tune.mus")},
      {Host("TUNE.MUS"), Dos("TUNE.MUS"), Host("TUNE.MUS")},
      {Host("Tune.Mus"), Dos("TUNE.MUS"), Host("TUNE.MUS")},  // typed matches neither
      {"", Dos("TUNE.MUS"), Host("TUNE.MUS")},
      {Host("sub/tune.mus"), Dos("SUB\\TUNE.MUS"), Host("sub/tune.mus")},
      {Host("SUB/tune.mus"), Dos("SUB\\TUNE.MUS"), Host("SUB/tune.mus")},
      {Host("sub/tune.mus"), Dos("SUB\\TUNE.PLW"), Host("sub/TUNE.PLW")},  // the folder as typed
      {Host("other/tune.mus"), Dos("TUNE.MUS"), Host("TUNE.MUS")},
  };
  for (const Case& c : cases) {
    SetTypedSpelling(c.typed);
    EXPECT_EQ(HostPath(c.dos), c.host) << c.typed;
  }
  SetTypedSpelling(Host("tune.mus"));
  EXPECT_EQ(CaseMatches(Dos("TUNE.MUS")), 2);
  EXPECT_EQ(CaseMatches(Dos("SUB\\TUNE.MUS")), 1);
  EXPECT_EQ(CaseMatches(Dos("NONE.MUS")), 0);
  // Beside the source, an output of the source's case style wins too.
  Put("tune.plw", "lower");
  Put("TUNE.PLW", "upper");
  EXPECT_EQ(OutputHostPath(Dos("TUNE.PLW"), Host("tune.mus")), Host("tune.plw"));
  EXPECT_EQ(OutputHostPath(Dos("TUNE.PLW"), Host("TUNE.MUS")), Host("TUNE.PLW"));
  SetTypedSpelling("");
}

TEST_F(DosFilesTest, SameFileComparesDeviceAndInode) {
  Put("tune.mus", "a");
  Put("other.mus", "a");
  fs::create_hard_link(Host("tune.mus"), Host("hard.mus"));
  struct Case {
    std::string a;
    std::string b;
    bool same;
  } cases[] = {
      {Host("tune.mus"), Host("tune.mus"), true},
      {Host("tune.mus"), Host("hard.mus"), true},
      {Host("tune.mus"), HostPath(Dos("TUNE.MUS")), true},
      {Host("tune.mus"), Host("./tune.mus"), true},
      {Host("tune.mus"), Host("other.mus"), false},
      {Host("tune.mus"), Host("missing.mus"), false},
      {Host("missing.mus"), Host("missing.mus"), false},
  };
  for (const Case& c : cases) EXPECT_EQ(SameFile(c.a, c.b), c.same) << c.a << " vs " << c.b;
}

}  // namespace
}  // namespace platform
