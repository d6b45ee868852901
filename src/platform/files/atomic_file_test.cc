#include "platform/files/atomic_file.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "platform/files/files_seams.h"
#include "platform/files/output_file.h"
#include "testing/scratch_dir.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;

class AtomicFileTest : public ::testing::Test {
 protected:
  void TearDown() override { SetUnnamedFilesAllowed(true); }

  std::string Path(const std::string& name) const { return scratch_.Path(name); }
  void Put(const std::string& name, const std::string& bytes) {
    std::ofstream(Path(name), std::ios::binary) << bytes;
  }
  std::string Get(const std::string& name) const {
    std::ifstream in(Path(name), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  std::set<std::string> Listing() const {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(scratch_.path())) {
      names.insert(e.path().filename().string());
    }
    return names;
  }

  // Runs f in a child process as a user who is not root (root writes any
  // file: the permission checks need another user); f's result is the exit
  // code.
  int AsUser(const std::function<int()>& f) {
    chmod(scratch_.path().c_str(), 0777);
    const pid_t child = fork();
    if (child == 0) {
      if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setresgid(kNobody, kNobody, kNobody) ||
                             setresuid(kNobody, kNobody, kNobody) != 0)) {
        _exit(99);
      }
      _exit(f());
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  ScratchDir scratch_{ScratchDir::kStay};
};

TEST(TemporaryNameTest, OnlyTheExactPatternOfTheTarget) {
  struct Case {
    const char* name;
    const char* target;
    bool temporary;
  } cases[] = {
      {".tune.plw~dezazur-Ab3xYz", "tune.plw", true},
      {".tune.plw~dezazur-000000", "tune.plw", true},
      {".tune.plw~dezazur-Ab3xY", "tune.plw", false},    // five characters
      {".tune.plw~dezazur-Ab3xYzq", "tune.plw", false},  // seven
      {".tune.plw~dezazur-Ab3-Yz", "tune.plw", false},   // not a letter or digit
      {".TUNE.PLW~dezazur-Ab3xYz", "tune.plw", false},   // another target
      {"tune.plw~dezazur-Ab3xYz", "tune.plw", false},    // not hidden
      {".tune.pas~dezazur-Ab3xYz", "tune.plw", false},
      {".tune.plw", "tune.plw", false},
      // The user's own hidden files beside the target, six letters and all.
      {".tune.plw.backup", "tune.plw", false},
      {".song.wav.backup", "song.wav", false},
      {".demo.plw.oldver", "demo.plw", false},
      {".tune.plw.Ab3xYz", "tune.plw", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsTemporaryNameOf(c.name, c.target), c.temporary) << c.name;
  // A long target keeps its first 200 bytes in the name.
  const std::string long_name(250, 'x');
  EXPECT_TRUE(IsTemporaryNameOf("." + long_name.substr(0, 200) + "~dezazur-abcdef", long_name));
  EXPECT_FALSE(IsTemporaryNameOf("." + long_name + "~dezazur-abcdef", long_name));
}

// Signals while a file is written, in every order, with and without
// unnamed files: the process ends as the first signal says, the old target
// is whole, and no temporary file is left.
TEST_F(AtomicFileTest, NoTemporaryFileOutlivesASignal) {
  struct Case {
    const char* name;
    std::vector<int> signals;
  } cases[] = {
      {"SIGINT", {SIGINT}},
      {"SIGTERM", {SIGTERM}},
      {"SIGHUP", {SIGHUP}},
      {"SIGPIPE", {SIGPIPE}},
      {"SIGQUIT", {SIGQUIT}},
      {"SIGALRM", {SIGALRM}},
      {"SIGTERM twice", {SIGTERM, SIGTERM}},
      {"SIGINT then SIGTERM", {SIGINT, SIGTERM}},
      {"SIGHUP, SIGINT, SIGTERM", {SIGHUP, SIGINT, SIGTERM}},
  };
  Put("tune.plw", "old");
  for (bool unnamed : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (unnamed ? ", unnamed file" : ", named file"));
      int ready[2];
      ASSERT_EQ(pipe(ready), 0);
      const pid_t child = fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        struct rlimit no_core {};
        setrlimit(RLIMIT_CORE, &no_core);
        SetUnnamedFilesAllowed(unnamed);
        AtomicFile file;
        const std::string bytes(1 << 20, 'n');
        if (!file.Open(Path("tune.plw")) || write(file.fd(), bytes.data(), bytes.size()) < 0) {
          _exit(1);
        }
        if (write(ready[1], "r", 1) != 1) _exit(1);
        for (;;) pause();
      }
      close(ready[1]);
      char r = 0;
      ASSERT_EQ(read(ready[0], &r, 1), 1);
      close(ready[0]);
      for (int sig : c.signals) kill(child, sig);
      int status = 0;
      ASSERT_EQ(waitpid(child, &status, 0), child);
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signals.front())
          << "status " << status;
      EXPECT_EQ(Listing(), std::set<std::string>{"tune.plw"});
      EXPECT_EQ(Get("tune.plw"), "old");
    }
  }
}

// SIGKILL leaves a named temporary file; the next writer of that target
// removes it, and only it: not another target's, not a near miss of the
// pattern, not a link, not another user's, not one a living writer holds.
TEST_F(AtomicFileTest, TheNextWriterRemovesWhatSigkillLeft) {
  Put("tune.plw", "old");
  Put("victim", "stays");
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    SetUnnamedFilesAllowed(false);
    AtomicFile file;
    if (!file.Open(Path("tune.plw")) || write(file.fd(), "left", 4) != 4) _exit(1);
    raise(SIGKILL);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  std::set<std::string> left = Listing();
  left.erase("tune.plw");
  left.erase("victim");
  ASSERT_EQ(left.size(), 1u);
  ASSERT_TRUE(IsTemporaryNameOf(*left.begin(), "tune.plw"));

  Put(".other.plw~dezazur-Ab3xYz", "another target's");
  Put(".tune.plw~dezazur-Ab3xY", "a near miss");
  Put(".tune.plw.backup", "the user's own");
  fs::create_symlink(Path("victim"), Path(".tune.plw~dezazur-link00"));
  std::set<std::string> stay = {"tune.plw",
                                "victim",
                                ".other.plw~dezazur-Ab3xYz",
                                ".tune.plw~dezazur-Ab3xY",
                                ".tune.plw.backup",
                                ".tune.plw~dezazur-link00"};
  if (geteuid() == 0) {
    Put(".tune.plw~dezazur-nobody", "another user's");
    ASSERT_EQ(chown(Path(".tune.plw~dezazur-nobody").c_str(), kNobody, kNobody), 0);
    stay.insert(".tune.plw~dezazur-nobody");
  }
  SetUnnamedFilesAllowed(false);
  AtomicFile living;  // a writer at work: its file stays
  ASSERT_TRUE(living.Open(Path("tune.plw")));
  std::set<std::string> with_living = Listing();
  ASSERT_EQ(with_living.size(), stay.size() + 1);  // the left one was removed already
  for (const std::string& name : with_living) {
    if (!stay.count(name)) stay.insert(name);
  }

  SetUnnamedFilesAllowed(true);
  AtomicFile next;
  ASSERT_TRUE(next.Open(Path("tune.plw")));
  ASSERT_EQ(write(next.fd(), "new", 3), 3);
  ASSERT_TRUE(next.Commit());
  EXPECT_EQ(Listing(), stay);
  EXPECT_EQ(Get("tune.plw"), "new");
  EXPECT_EQ(Get("victim"), "stays");
  living.Abandon();
}

// Links: a user's link to a file stays a link and the file it leads to gets
// the bytes (a relative link from its own folder, a dangling one creating
// its file); a link of /proc to an open file (what /dev/stdout is) is
// written in place, so the file behind the descriptor gets the bytes and the
// link is never renamed over.
TEST_F(AtomicFileTest, LinksAreWrittenThroughNeverReplaced) {
  fs::create_directory(Path("songs"));
  Put("songs/real.plw", "old");
  const int held = open(Path("redirect").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(held, 0);
  ASSERT_EQ(write(held, "ab", 2), 2);  // what the program wrote before
  struct Case {
    const char* what;
    const char* link;
    std::string to;
    const char* file;      // where the bytes must land
    const char* expected;  // its content after
  } cases[] = {
      {"absolute link", "abs.plw", Path("songs/real.plw"), "songs/real.plw", "new"},
      {"relative link", "rel.plw", "songs/real.plw", "songs/real.plw", "new"},
      {"link to a link", "two.plw", "rel.plw", "songs/real.plw", "new"},
      {"dangling link", "dangling.plw", "songs/made.plw", "songs/made.plw", "new"},
      {"a descriptor of /proc", "out.plw", "/proc/self/fd/" + std::to_string(held), "redirect",
       "abnew"},
      {"a link to /proc's link", "stdout.plw", "out.plw", "redirect", "abnewnew"},
  };
  for (bool unnamed : {true, false}) {
    SetUnnamedFilesAllowed(unnamed);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (unnamed ? ", unnamed file" : ", named file"));
      if (!fs::is_symlink(Path(c.link))) fs::create_symlink(c.to, Path(c.link));
      if (std::string(c.file) == "redirect" && !unnamed) continue;  // once is enough
      if (std::string(c.file) != "redirect") Put(c.file, "old");
      if (std::string(c.what) == "dangling link") fs::remove(Path(c.file));
      AtomicFile file;
      ASSERT_TRUE(file.Open(Path(c.link))) << std::strerror(errno);
      ASSERT_EQ(write(file.fd(), "new", 3), 3);
      ASSERT_TRUE(file.Commit()) << std::strerror(errno);
      EXPECT_TRUE(fs::is_symlink(Path(c.link)));
      EXPECT_EQ(Get(c.file), c.expected);
      EXPECT_EQ(WhereWritten(Path(c.link)).in_place, std::string(c.file) == "redirect");
    }
  }
  close(held);
  // Links in a circle lead to no file: refused, both links stay.
  fs::create_symlink("loop2.plw", Path("loop1.plw"));
  fs::create_symlink("loop1.plw", Path("loop2.plw"));
  AtomicFile loop;
  EXPECT_FALSE(loop.Open(Path("loop1.plw")));
  EXPECT_EQ(errno, ELOOP);
  std::set<std::string> names = Listing();
  EXPECT_EQ(names,
            (std::set<std::string>{"abs.plw", "rel.plw", "two.plw", "dangling.plw", "out.plw",
                                   "stdout.plw", "redirect", "songs", "loop1.plw", "loop2.plw"}));
  EXPECT_TRUE(fs::is_symlink(Path("loop1.plw")) && fs::is_symlink(Path("loop2.plw")));
}

// A target the user may not write is not replaced, though the folder would
// let a rename do it: refused at the start, the file untouched.
TEST_F(AtomicFileTest, AReadOnlyTargetIsRefused) {
  struct Case {
    const char* name;
    mode_t mode;
    bool refused;
  } cases[] = {
      {"read-only", 0444, true},
      {"nobody may write", 0400, true},
      {"writable", 0644, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(Path("song.plw"));
    Put("song.plw", "old");
    chmod(Path("song.plw").c_str(), c.mode);
    if (geteuid() == 0) chown(Path("song.plw").c_str(), kNobody, kNobody);
    const int code = AsUser([&] {
      AtomicFile file;
      if (!file.Open(Path("song.plw"))) return errno == EACCES ? 10 : 11;
      if (write(file.fd(), "new", 3) != 3 || !file.Commit()) return 12;
      return 0;
    });
    EXPECT_EQ(code, c.refused ? 10 : 0);
    EXPECT_EQ(Get("song.plw"), c.refused ? "old" : "new");
    EXPECT_EQ(Listing(), std::set<std::string>{"song.plw"});
  }
  // The same for an output file with a DOS name.
  const int code = AsUser([&] {
    chmod(Path("song.plw").c_str(), 0444);
    OutputFile out;
    return !out.Create(Path("SONG.PLW"), "") && out.error() == EACCES ? 0 : 1;
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(Get("song.plw"), "new");
}

// The file size limit makes a write fail (EFBIG) instead of ending the
// process by SIGXFSZ, and nothing is left.
TEST_F(AtomicFileTest, TheFileSizeLimitIsAWriteError) {
  for (bool unnamed : {true, false}) {
    SCOPED_TRACE(unnamed ? "unnamed file" : "named file");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      SetUnnamedFilesAllowed(unnamed);
      AtomicFile file;
      if (!file.Open(Path("big.wav"))) _exit(1);
      struct rlimit small = {4096, RLIM_INFINITY};
      getrlimit(RLIMIT_FSIZE, &small);
      small.rlim_cur = 4096;
      setrlimit(RLIMIT_FSIZE, &small);
      const std::string bytes(10000, 'b');
      ssize_t n = 0;
      for (size_t done = 0; done < bytes.size() && n >= 0; done += static_cast<size_t>(n)) {
        n = write(file.fd(), bytes.data() + done, bytes.size() - done);
      }
      const int code = n < 0 && errno == EFBIG ? 0 : 2;
      file.Abandon();  // as every writer does after a failed write
      _exit(code);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    EXPECT_TRUE(Listing().empty());
  }
}

}  // namespace
}  // namespace platform
