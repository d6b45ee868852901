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
      {"A.B.C", "", "A", ".B.C"},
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

// A scratch folder, reached through DOS names of the form "C:\...\NAME".
class DosFilesTest : public ::testing::Test {
 protected:
  ScratchDir scratch_{ScratchDir::kStay};
  const std::string dir_ = scratch_.path().string();

  // The DOS name of an entry in the scratch folder, drive and backslashes.
  std::string Dos(const std::string& rel) const {
    std::string s = "C:" + dir_ + "/" + rel;
    std::replace(s.begin(), s.end(), '/', '\\');
    return s;
  }
  std::string Host(const std::string& rel) const { return dir_ + "/" + rel; }

  void Put(const std::string& rel, const std::string& bytes) const {
    std::ofstream(Host(rel), std::ios::binary) << bytes;
  }
  std::string Get(const std::string& rel) const {
    std::ifstream in(Host(rel), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::set<std::string> Listing(const std::string& rel = "") const {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(Host(rel))) names.insert(e.path().filename());
    return names;
  }
};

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

TEST_F(DosFilesTest, HostPathMatchesEachComponentIgnoringCase) {
  fs::create_directory(Host("Songs"));
  Put("Songs/Song.Mus", "");
  Put("songs", "a file named like the folder");
  Put("CASE.TXT", "");
  Put("case.txt", "");
  struct Case {
    const char* dos;
    const char* host;
  } cases[] = {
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

// Reads every line the way the compile does: ReadLine until Eof.
std::vector<std::string> ReadAll(TextFile& file, size_t max_chars = 255) {
  std::vector<std::string> lines;
  std::string line;
  while (!file.Eof() && lines.size() < 100000) {
    file.ReadLine(&line, max_chars);
    lines.push_back(line);
  }
  return lines;
}

TEST_F(DosFilesTest, TextFileLineEnds) {
  // CR LF straddling the 64 KiB read: 'z' ends at byte 65535 with its CR, the
  // LF is the first byte of the next load.
  std::string straddle;
  for (int i = 0; i < 32767; ++i) straddle += "y\n";
  straddle += "z\r\nw";
  std::vector<std::string> straddle_lines(32767, "y");
  straddle_lines.push_back("z");
  straddle_lines.push_back("w");

  struct Case {
    const char* label;
    std::string bytes;
    std::vector<std::string> lines;
  } cases[] = {
      {"CR LF", "ab\r\ncd\r\n", {"ab", "cd"}},
      {"LF", "ab\ncd\n", {"ab", "cd"}},
      {"lone CR", "ab\rcd\r", {"ab", "cd"}},
      {"mixed", "a\r\nb\nc\rd\n\re", {"a", "b", "c", "d", "", "e"}},
      {"LF CR is two ends", "a\n\rb", {"a", "", "b"}},
      {"empty lines", "\r\n\r\n", {"", ""}},
      {"no final newline", "abc", {"abc"}},
      {"final newline", "abc\n", {"abc"}},
      {"empty file", "", {}},
      {"Ctrl-Z ends the data",
       "ab\r\ncd\x1a"
       "ef\r\ngh\r\n",
       {"ab", "cd"}},
      {"Ctrl-Z after a line end", "ab\r\n\x1a\r\n", {"ab"}},
      {"Ctrl-Z first",
       "\x1a"
       "abc",
       {}},
      {"long line cut", std::string(300, 'x') + "\nnext", {std::string(255, 'x'), "next"}},
      {"line over several loads",
       std::string(200000, 'q') + "\r\nnext",
       {std::string(255, 'q'), "next"}},
      {"CR LF across the load boundary", straddle, straddle_lines},
      {"a UTF-8 byte-order mark is skipped", "\xef\xbb\xbfSPEED fast\r\nab", {"SPEED fast", "ab"}},
      {"only a byte-order mark", "\xef\xbb\xbf", {}},
      {"a mark elsewhere is kept", "a\n\xef\xbb\xbf", {"a", "\xef\xbb\xbf"}},
      {"bytes kept as they are",
       std::string("\t\xe4\x84 \x00!\n", 7),
       {std::string("\t\xe4\x84 \x00!", 6)}},
  };
  for (const Case& c : cases) {
    Put("t.mus", c.bytes);
    TextFile file;
    ASSERT_EQ(file.Open(Dos("T.MUS")), 0) << c.label;
    EXPECT_EQ(ReadAll(file), c.lines) << c.label;
    EXPECT_TRUE(file.Eof()) << c.label;
    EXPECT_FALSE(file.ReadError()) << c.label;
    // The same bytes in memory (standard input) read alike, the second pass
    // too.
    TextFile memory;
    ASSERT_EQ(memory.OpenMemory(c.bytes), 0) << c.label;
    EXPECT_EQ(ReadAll(memory), c.lines) << c.label << " (in memory)";
    ASSERT_EQ(memory.Reset(), 0) << c.label;
    EXPECT_EQ(ReadAll(memory), c.lines) << c.label << " (in memory, again)";
    EXPECT_TRUE(memory.Eof()) << c.label;
  }
}

TEST_F(DosFilesTest, TextFileEndResetAndWidth) {
  Put("t.mus", "first line\r\nsecond\r\n");
  TextFile file;
  ASSERT_EQ(file.Open(Dos("T.MUS")), 0);
  EXPECT_EQ(ReadAll(file, 5), (std::vector<std::string>{"first", "secon"}));
  std::string line = "stale";
  file.ReadLine(&line);
  EXPECT_EQ(line, "");  // reading past the end gives empty lines
  EXPECT_TRUE(file.Eof());

  ASSERT_EQ(file.Reset(), 0);
  EXPECT_FALSE(file.Eof());
  file.ReadLine(&line);
  EXPECT_EQ(line, "first line");

  file.Close();
  EXPECT_TRUE(file.Eof());
  ASSERT_EQ(file.Reset(), 0);  // reopens by name
  file.ReadLine(&line);
  EXPECT_EQ(line, "first line");
}

TEST_F(DosFilesTest, TextFileOpenRefusesWhatIsNoRegularFile) {
  Put("tune.mus", "c\n");
  fs::create_directory(Host("Songs"));
  ASSERT_EQ(mkfifo(Host("pipe").c_str(), 0644), 0);
  struct Case {
    std::string dos;
    int code;
  } cases[] = {
      {Dos("TUNE.MUS"), 0},
      {Dos("MISSING.MUS"), kDosFileNotFound},
      {Dos("NOPE\\TUNE.MUS"), kDosPathNotFound},
      {Dos("TUNE.MUS\\X"), kDosPathNotFound},
      {Dos("SONGS"), kDosAccessDenied},
      {Dos("PIPE"), kDosFileNotFound},  // no writer: a blocking open would hang here
      {"/dev/zero", kDosFileNotFound},
      {"/dev/tty", kDosFileNotFound},
  };
  for (const Case& c : cases) {
    TextFile file;
    EXPECT_EQ(file.Open(c.dos), c.code) << c.dos;
    if (c.code != 0) {
      EXPECT_TRUE(file.Eof()) << c.dos;
    }
  }
}

TEST_F(DosFilesTest, TextFileReadErrorEndsTheData) {
  // Reading a process's memory at address 0 fails with EIO.
  TextFile file;
  ASSERT_EQ(file.Open("/proc/self/mem"), 0);
  EXPECT_TRUE(file.Eof());
  EXPECT_TRUE(file.ReadError());
  std::string line = "stale";
  file.ReadLine(&line);
  EXPECT_EQ(line, "");
}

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
