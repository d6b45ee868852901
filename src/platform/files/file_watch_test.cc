#include "platform/files/file_watch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "testing/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

// Counts the changes the watch reports; waits for them with a generous
// limit (a missing change fails, a slow machine does not).
class Changes {
 public:
  void Count() {
    std::lock_guard lock(mu_);
    ++count_;
    cv_.notify_all();
  }
  bool WaitFor(int n) {
    std::unique_lock lock(mu_);
    return cv_.wait_for(lock, std::chrono::seconds(10), [&] { return count_ >= n; });
  }
  int Seen() {
    std::lock_guard lock(mu_);
    return count_;
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  int count_ = 0;
};

void Write(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

TEST(FileWatchTest, SeesAWriteInPlaceAndAWriteAndRename) {
  ScratchDir dir;
  const fs::path tune = dir.path() / "tune.mus";
  Write(tune, "4C 4\n");
  Changes changes;
  platform::FileWatch watch;
  std::string why;
  ASSERT_TRUE(watch.Start(
      tune.string(), [&] { changes.Count(); }, &why))
      << why;

  Write(tune, "4D 4\n");  // in place
  ASSERT_TRUE(changes.WaitFor(1));

  Write(dir.path() / ".tune.mus.swp", "4E 4\n");  // a new file, then renamed over
  fs::rename(dir.path() / ".tune.mus.swp", tune);
  ASSERT_TRUE(changes.WaitFor(2));

  // Another file of the folder is no save; the next save is the third change.
  Write(dir.path() / "tune.plw", "x");
  Write(dir.path() / "TUNE.MUS.bak", "x");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // time to be wrongly seen
  EXPECT_EQ(changes.Seen(), 2);
  Write(tune, "4F 4\n");
  ASSERT_TRUE(changes.WaitFor(3));
  watch.Stop();
  EXPECT_EQ(changes.Seen(), 3);
}

TEST(FileWatchTest, ASaveOfManyEventsIsOneChange) {
  ScratchDir dir;
  const fs::path tune = dir.path() / "Tune.MUS";
  Write(tune, "4C 4\n");
  Changes changes;
  platform::FileWatch watch;
  std::string why;
  ASSERT_TRUE(watch.Start(
      tune.string(), [&] { changes.Count(); }, &why))
      << why;
  {
    // Many writes and a close, as an editor saving a long file gives them.
    std::FILE* f = std::fopen(tune.c_str(), "w");
    ASSERT_NE(f, nullptr);
    for (int i = 0; i < 20; ++i) {
      std::fputs("4C 4\n", f);
      std::fflush(f);
    }
    std::fclose(f);
  }
  ASSERT_TRUE(changes.WaitFor(1));
  watch.Stop();  // joins the thread: no change can come after it
  EXPECT_EQ(changes.Seen(), 1);
}

TEST(FileWatchTest, AFolderThatIsNotThereIsRefused) {
  ScratchDir dir;
  platform::FileWatch watch;
  std::string why;
  EXPECT_FALSE(watch.Start((dir.path() / "gone/tune.mus").string(), [] {}, &why));
  EXPECT_NE(why.find("gone"), std::string::npos) << why;
}

}  // namespace

// The folder renamed away or deleted: said once, then watched again when its
// path is back, the file counting as changed; saves go on being seen after.
TEST(FileWatchTest, AFolderThatGoesIsWatchedAgainWhenItIsBack) {
  for (const bool deleted : {false, true}) {
    SCOPED_TRACE(deleted ? "deleted" : "renamed away");
    ScratchDir dir;
    const fs::path songs = dir.path() / "songs";
    fs::create_directory(songs);
    Write(songs / "tune.mus", "4C 4\n");
    Changes changes, gone;
    platform::FileWatch watch;
    std::string why;
    ASSERT_TRUE(watch.Start((songs / "tune.mus").string(), [&] { changes.Count(); }, &why,
                            [&] { gone.Count(); }))
        << why;
    if (deleted) {
      fs::remove_all(songs);
    } else {
      fs::rename(songs, dir.path() / "away");
    }
    ASSERT_TRUE(gone.WaitFor(1));
    // Nothing in the renamed folder is a save of the watched path.
    if (!deleted) Write(dir.path() / "away" / "tune.mus", "4D 4\n");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(changes.Seen(), 0);
    if (deleted) {
      fs::create_directory(songs);
      Write(songs / "tune.mus", "4E 4\n");
    } else {
      fs::rename(dir.path() / "away", songs);
    }
    ASSERT_TRUE(changes.WaitFor(1));
    const int back = changes.Seen();
    Write(songs / "tune.mus", "4F 4\n");
    ASSERT_TRUE(changes.WaitFor(back + 1));
    EXPECT_EQ(gone.Seen(), 1);
  }
}
