// The player library through its C header, linked as a program links it:
// the misuse a program can commit, one table row each, a tune that plays
// while the calls come from a thread of their own, the load of a file image,
// the status and each thread's own error. The library in the program's
// process (exit hooks, signals, fork, unload): plw_process_test.cc.
#include "plw/plw.h"

#include <SDL.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <malloc.h>
#include <pthread.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "plw/plw_test.h"
#include "testing/samples.h"
#include "testing/scratch_dir.h"

namespace {

using plw_testing::kTune;
using plw_testing::kTuneLen;
using plw_testing::PlaysToItsEnd;
using plw_testing::PlwTest;
using plw_testing::Status;

std::string PlwFile(const std::vector<PlimaPhase>& entries, std::string_view header) {
  std::string bytes(header);
  for (const PlimaPhase& p : entries) {
    bytes += static_cast<char>(p.Octave);
    bytes += static_cast<char>(p.Note);
    bytes += static_cast<char>(p.Duration & 0xFF);
    bytes += static_cast<char>(p.Duration >> 8);
  }
  return bytes;
}

constexpr std::string_view kHeader(
    "\x09PLIMAFILE\x04"
    "1.10",
    15);

// The fields of a status the misuse rows look at.
struct Seen {
  bool Playing, Linked;
  uint8_t Speed;
  uint16_t Position, BeginPos, EndPos;
};

// Every row: a call, what it returns (calls without a result count as
// true), a piece of the error text it leaves ("" for none), and the status
// after it. The rows run in order on one player, from its start.
TEST_F(PlwTest, MisuseChangesNothingAndSaysWhy) {
  std::ofstream("demo.plw", std::ios::binary)
      << PlwFile({{0, 0, 0}, {4, 1, 4}, {4, 5, 4}, {0, 1, 0}}, kHeader);
  std::ofstream("cut.plw", std::ios::binary)
      << PlwFile({{0, 0, 0}, {4, 1, 4}}, kHeader).substr(0, 15 + 6);
  std::ofstream("header_cut.plw", std::ios::binary) << kHeader.substr(0, 9);
  std::ofstream("header_only.plw", std::ios::binary) << kHeader;
  std::ofstream("foreign.plw", std::ios::binary)
      << PlwFile({{0, 0, 0}, {4, 1, 4}}, std::string_view("\x09PLIMAFILE\x04"
                                                          "1.00",
                                                          15));
  std::ofstream("wav.plw", std::ios::binary) << "RIFF....WAVEfmt ";
  std::ofstream("too_long.plw", std::ios::binary)
      << PlwFile(std::vector<PlimaPhase>(2002, PlimaPhase{4, 1, 1}), kHeader);
  const std::vector<PlimaPhase> big(2003, PlimaPhase{4, 1, 1});

  struct Row {
    const char* what;
    std::function<bool()> call;
    bool result;
    const char* error;
    Seen after;
  };
  const Seen start{false, false, 3, 0, 1, 0};
  const Seen loaded{false, false, 3, 0, 1, 3};
  const Row rows[] = {
      {"status before any call", [] { return true; }, true, "", start},
      {"ResetPlima before a load", [] { return ResetPlima(), true; }, true, "", start},
      {"RestartPlima before a load", [] { return RestartPlima(), true; }, true, "", start},
      {"SetPlima(ON) before a load",
       [] { return SetPlima(PLIMA_ON), true; },
       true,
       "no tune loaded",
       {true, false, 3, 0, 1, 0}},
      {"SetPlima(OFF)", [] { return SetPlima(PLIMA_OFF), true; }, true, "", start},
      {"LinkPlima(OFF) while unlinked", [] { return LinkPlima(PLIMA_OFF), true; }, true, "", start},
      {"LoadPlimaMEMO with a null pointer", [] { return LoadPlimaMEMO(3, nullptr); }, false,
       "null pointer", start},
      {"LoadPlimaMEMO of 2001 phases", [&] { return LoadPlimaMEMO(2001, big.data()); }, false,
       "2001 phases", start},
      {"LoadPlimaMEMO of an empty tune", [] { return LoadPlimaMEMO(0, kTune); }, true, "", start},
      {"LoadPlimaMEMO of 3 phases", [] { return LoadPlimaMEMO(kTuneLen, kTune); }, true, "",
       loaded},
      {"LoadPlimaMEMO of 2001 phases after a load", [&] { return LoadPlimaMEMO(2001, big.data()); },
       false, "more than the 2000", loaded},
      {"LoadPlimaFile with a null pointer", [] { return LoadPlimaFile(nullptr); }, false,
       "null pointer", loaded},
      {"LoadPlimaFile of a missing file", [] { return LoadPlimaFile("missing.plw"); }, false,
       "cannot read missing.plw", loaded},
      {"LoadPlimaFile of a folder", [] { return LoadPlimaFile("."); }, false, "folder", loaded},
      {"LoadPlimaFile of a cut phase", [] { return LoadPlimaFile("cut.plw"); }, false, "cut short",
       loaded},
      {"LoadPlimaFile of a cut header", [] { return LoadPlimaFile("header_cut.plw"); }, false,
       "cut short", loaded},
      {"LoadPlimaFile of a header alone", [] { return LoadPlimaFile("header_only.plw"); }, false,
       "cut short", loaded},
      {"LoadPlimaFile of version 1.00", [] { return LoadPlimaFile("foreign.plw"); }, false,
       "no PLIMAFILE 1.10 file", loaded},
      {"LoadPlimaFile of a WAV file", [] { return LoadPlimaFile("wav.plw"); }, false,
       "no PLIMAFILE 1.10 file", loaded},
      {"LoadPlimaFile of 2001 phases", [] { return LoadPlimaFile("too_long.plw"); }, false,
       "more than the 2000", loaded},
      {"SetPlimaSpeed(0)", [] { return SetPlimaSpeed(0), true; }, true, "0 is no speed", loaded},
      {"SetPlimaSpeed(7)", [] { return SetPlimaSpeed(7), true; }, true, "7 is no speed", loaded},
      {"SetPlimaSpeed(-1)", [] { return SetPlimaSpeed(-1), true; }, true, "-1 is no speed", loaded},
      {"SetPlimaSpeed(257)", [] { return SetPlimaSpeed(257), true; }, true, "257 is no speed",
       loaded},
      {"SetPlimaSpeed(HYPERSLOW)",
       [] { return SetPlimaSpeed(PLIMA_HYPERSLOW), true; },
       true,
       "",
       {false, false, 6, 0, 1, 3}},
      {"SetPlima(ON) unlinked",
       [] { return SetPlima(PLIMA_ON), true; },
       true,
       "not linked",
       {true, false, 6, 0, 1, 3}},
      // Stopped before the link: the real-time tick then runs from the link
      // on, and a stopped player's position stands still, however late the
      // row is read.
      {"SetPlima(OFF) before linking",
       [] { return SetPlima(PLIMA_OFF), true; },
       true,
       "",
       {false, false, 6, 0, 1, 3}},
      {"LinkPlima(ON)",
       [] { return LinkPlima(PLIMA_ON), true; },
       true,
       "",
       {false, true, 6, 0, 1, 3}},
      {"LinkPlima(ON) twice",
       [] { return LinkPlima(PLIMA_ON), true; },
       true,
       "",
       {false, true, 6, 0, 1, 3}},
      {"ResetPlima while linked",
       [] { return ResetPlima(), true; },
       true,
       "",
       {false, true, 3, 0, 1, 3}},
      {"LoadPlimaFile of a good file",
       [] { return LoadPlimaFile("demo.plw"); },
       true,
       "",
       {false, true, 3, 0, 1, 3}},
      {"SetPlimaRange(0, 2)",
       [] { return SetPlimaRange(0, 2) != 0; },
       false,
       "no range within the tune's 3 phases",
       {false, true, 3, 0, 1, 3}},
      {"SetPlimaRange(3, 2)",
       [] { return SetPlimaRange(3, 2) != 0; },
       false,
       "3..2",
       {false, true, 3, 0, 1, 3}},
      {"SetPlimaRange(1, 4)",
       [] { return SetPlimaRange(1, 4) != 0; },
       false,
       "1..4",
       {false, true, 3, 0, 1, 3}},
      {"SetPlimaRange(2, 2)",
       [] { return SetPlimaRange(2, 2) != 0; },
       true,
       "",
       {false, true, 3, 0, 2, 2}},
      {"SetPlimaRange(1, 3)",
       [] { return SetPlimaRange(1, 3) != 0; },
       true,
       "",
       {false, true, 3, 0, 1, 3}},
      {"LinkPlima(OFF)", [] { return LinkPlima(PLIMA_OFF), true; }, true, "", loaded},
      {"LinkPlima(OFF) twice", [] { return LinkPlima(PLIMA_OFF), true; }, true, "", loaded},
      {"GetPlimaStatus with a null pointer", [] { return GetPlimaStatus(nullptr) != 0; }, false,
       "null pointer", loaded},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(row.call(), row.result);
    const std::string error = PlimaError();
    if (*row.error == '\0') {
      EXPECT_EQ(error, "");
      EXPECT_EQ(PlimaErrorCode(), PLIMA_ERROR_NONE);
    } else {
      EXPECT_NE(error.find(row.error), std::string::npos) << error;
      EXPECT_NE(PlimaErrorCode(), PLIMA_ERROR_NONE);
    }
    const PlimaStatus s = Status();
    EXPECT_EQ(s.Playing, row.after.Playing);
    EXPECT_EQ(s.Linked, row.after.Linked);
    EXPECT_EQ(s.Speed, row.after.Speed);
    EXPECT_EQ(s.Position, row.after.Position);
    EXPECT_EQ(s.BeginPos, row.after.BeginPos);
    EXPECT_EQ(s.EndPos, row.after.EndPos);
  }
}

// The calls come from a thread of the program's other than the main one,
// while the tick and the sound device's threads run: the tune steps through
// its phases and the end phase stops it; the controls in between take
// effect. (ThreadSanitizer watches the sharing.)
TEST_F(PlwTest, ATunePlaysToItsEndWithTheCallsFromAnotherThread) {
  std::thread program([] {
    ASSERT_TRUE(LoadPlimaMEMO(kTuneLen, kTune));
    LinkPlima(PLIMA_ON);
    SetPlimaSpeed(PLIMA_HYPERFAST);  // 8 ticks in all
    SetPlima(PLIMA_ON);
    EXPECT_STREQ(PlimaError(), "");
    uint16_t highest = 0;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    PlimaStatus s = Status();
    while (s.Playing && std::chrono::steady_clock::now() < give_up) {
      if (s.Position > highest) highest = s.Position;
      s = Status();
    }
    EXPECT_FALSE(s.Playing) << "the end phase never came";
    EXPECT_EQ(s.Position, 3);
    EXPECT_GE(highest, 1);
    // Again from the start, with the controls racing the tick.
    RestartPlima();
    SetPlima(PLIMA_ON);
    for (int i = 0; i < 200; ++i) {
      SetPlimaSpeed(1 + i % 6);
      if (i % 50 == 0) RestartPlima();
    }
    SetPlimaSpeed(PLIMA_HYPERFAST);
    EXPECT_TRUE(PlaysToItsEnd(std::chrono::seconds(20)));
    LinkPlima(PLIMA_OFF);
    EXPECT_FALSE(Status().Linked);
  });
  program.join();
}

// Linking again after unlinking starts the machine afresh.
TEST_F(PlwTest, LinksAndUnlinksOverAndOver) {
  ASSERT_TRUE(LoadPlimaMEMO(kTuneLen, kTune));
  for (int i = 0; i < 5; ++i) {
    LinkPlima(PLIMA_ON);
    SetPlima(PLIMA_ON);
    LinkPlima(PLIMA_OFF);
  }
  EXPECT_FALSE(Status().Linked);
  LinkPlima(PLIMA_ON);
  SetPlimaSpeed(PLIMA_HYPERFAST);
  RestartPlima();
  SetPlima(PLIMA_ON);
  EXPECT_TRUE(PlaysToItsEnd(std::chrono::seconds(20)));
}

// An image of a .PLW file in a buffer that ends at a guard page: a read of a
// byte past it is a SIGSEGV.
class GuardedImage {
 public:
  explicit GuardedImage(const std::string& bytes) {
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    pages_ = (bytes.size() + page - 1) / page * page + page;
    base_ = static_cast<char*>(
        mmap(nullptr, pages_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    mprotect(base_ + pages_ - page, page, PROT_NONE);
    data_ = base_ + pages_ - page - bytes.size();
    std::memcpy(data_, bytes.data(), bytes.size());
  }
  ~GuardedImage() { munmap(base_, pages_); }
  const char* data() const { return data_; }

 private:
  char* base_;
  char* data_;
  size_t pages_;
};

// The image of a saved file (xxd -i gives the same bytes), with no end
// entry after its last phase, and every size that is not a whole file.
TEST_F(PlwTest, LoadPlimaDataTakesAFileImageAndRefusesEveryBadSize) {
  const std::string tune = PlwFile({{0, 0, 0}, {4, 1, 4}, {4, 5, 4}, {0, 1, 0}}, kHeader);
  const std::string largest = PlwFile(std::vector<PlimaPhase>(2001, PlimaPhase{4, 1, 1}), kHeader);
  const std::string one_more = largest + std::string(4, '\0');
  struct Row {
    const char* what;
    std::string bytes;
    size_t size;  // given to the call; past bytes.size() only for a huge claim
    int code;
    uint16_t end_after;  // EndPos afterwards: the tune loaded, or the one before
  };
  const Row rows[] = {
      {"a file of 3 phases", tune, tune.size(), PLIMA_ERROR_NONE, 3},
      {"no bytes", "", 0, PLIMA_ERROR_CUT_SHORT, 3},
      {"one byte of the header", tune.substr(0, 1), 1, PLIMA_ERROR_CUT_SHORT, 3},
      {"the header cut", tune.substr(0, 14), 14, PLIMA_ERROR_CUT_SHORT, 3},
      {"the header alone", tune.substr(0, 15), 15, PLIMA_ERROR_CUT_SHORT, 3},
      {"entry 0 cut", tune.substr(0, 18), 18, PLIMA_ERROR_CUT_SHORT, 3},
      {"a phase cut by one byte", tune.substr(0, tune.size() - 1), tune.size() - 1,
       PLIMA_ERROR_CUT_SHORT, 3},
      {"a phase cut to one byte", tune.substr(0, 20), 20, PLIMA_ERROR_CUT_SHORT, 3},
      {"no PLW header", "RIFF....WAVEfmt data", 20, PLIMA_ERROR_NOT_PLW, 3},
      {"one phase past the table", one_more, one_more.size(), PLIMA_ERROR_TOO_LONG, 3},
      {"a claim of SIZE_MAX bytes", largest, SIZE_MAX, PLIMA_ERROR_TOO_LONG, 3},
      {"entry 0 alone: an empty tune", tune.substr(0, 19), 19, PLIMA_ERROR_NONE, 0},
      {"the largest file", largest, largest.size(), PLIMA_ERROR_NONE, 2000},
  };
  ASSERT_EQ(LoadPlimaData(nullptr, 19), 0);
  EXPECT_EQ(PlimaErrorCode(), PLIMA_ERROR_NULL);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const GuardedImage image(row.bytes);
    EXPECT_EQ(LoadPlimaData(image.data(), row.size) != 0, row.code == PLIMA_ERROR_NONE);
    EXPECT_EQ(PlimaErrorCode(), row.code) << PlimaError();
    EXPECT_EQ(Status().EndPos, row.end_after);
  }
}

// The status tells an end from a stop, the tune's length and the ticks
// played; the length comes from the player's own tick rules (repeats and
// speed changes included), and a tune that loops has none.
TEST_F(PlwTest, TheStatusTellsTheEndTheLengthAndTheTicksPlayed) {
  struct Row {
    const char* what;
    std::vector<PlimaPhase> phases;  // entry 0, the phases, the end entry
    bool has_end;
    unsigned length;
  };
  const Row rows[] = {
      {"two notes", {{0, 0, 0}, {4, 1, 4}, {4, 5, 4}, {0, 1, 0}, {0, 1, 0}}, true, 24},
      {"a repeat 2 of one note, then FAST",
       {{0, 0, 0}, {0, 2, 2}, {4, 1, 2}, {0, 3, 0}, {0, 5, 2}, {4, 1, 3}, {0, 1, 0}, {0, 1, 0}},
       true,
       3 * 3 * 2 + 2 * 3},
      {"a jump back: for ever", {{0, 0, 0}, {4, 1, 4}, {0, 4, 1}, {0, 1, 0}}, false, 0},
      {"no end phase: wraps for ever", {{0, 0, 0}, {4, 1, 4}, {4, 3, 4}, {0, 0, 0}}, false, 0},
      {"an end at once", {{0, 0, 0}, {0, 1, 0}, {0, 1, 0}}, true, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    ASSERT_TRUE(LoadPlimaMEMO(static_cast<unsigned>(row.phases.size() - 2), row.phases.data()));
    const PlimaStatus s = Status();
    EXPECT_EQ(s.HasEnd != 0, row.has_end);
    EXPECT_EQ(s.Length, row.length);
    EXPECT_EQ(s.Played, 0u);
    EXPECT_FALSE(s.Ended);
  }
  // Played to the end at HYPERFAST: 8 ticks, ended; a stop is no end.
  ASSERT_TRUE(LoadPlimaMEMO(kTuneLen, kTune));
  EXPECT_EQ(Status().Length, 24u);
  // The speed first: a tick between the two calls would start the first
  // note at the old speed.
  LinkPlima(PLIMA_ON);
  SetPlimaSpeed(PLIMA_HYPERFAST);
  SetPlima(PLIMA_ON);
  ASSERT_TRUE(PlaysToItsEnd(std::chrono::seconds(20)));
  PlimaStatus s = Status();
  EXPECT_TRUE(s.Ended);
  EXPECT_EQ(s.Played, 8u);
  RestartPlima();
  s = Status();
  EXPECT_FALSE(s.Ended);
  EXPECT_EQ(s.Played, 0u);
  SetPlimaSpeed(PLIMA_HYPERSLOW);
  SetPlima(PLIMA_ON);
  SetPlima(PLIMA_OFF);
  s = Status();
  EXPECT_FALSE(s.Playing);
  EXPECT_FALSE(s.Ended);
  LinkPlima(PLIMA_OFF);
}

// Each thread has its own error: under many threads failing and succeeding
// at once, a thread reads only its own reason, which stays whole until its
// own next call (AddressSanitizer and ThreadSanitizer watch the text).
TEST_F(PlwTest, ErrorsAreEachThreadsOwn) {
  constexpr int kThreads = 12;
  constexpr int kRounds = 1500;
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &wrong] {
      const int speed = 100 + t;
      const std::string mine = std::to_string(speed) + " is no speed";
      for (int i = 0; i < kRounds; ++i) {
        SetPlimaSpeed(speed);
        const char* text = PlimaError();
        std::this_thread::yield();  // the others' calls come in between
        if (PlimaErrorCode() != PLIMA_ERROR_SPEED ||
            std::string(text).find(mine) == std::string::npos) {
          ++wrong;
        }
        PlimaStatus s;
        if (!GetPlimaStatus(&s) || PlimaErrorCode() != PLIMA_ERROR_NONE || *PlimaError() != '\0') {
          ++wrong;
        }
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
