// The player library through its C header, linked as a program links it:
// the misuse a program can commit, one table row each, then a tune that
// plays while the calls come from a thread of their own, and the exit hook
// of a program that forgot to unlink.
#include "plw/plw.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "testing/samples.h"
#include "testing/scratch_dir.h"

namespace {

// 4C 4, 4E 4, ENDPLW, as an exported program's IMData: entry 0, the
// phases, the end entry.
const PlimaPhase kTune[] = {{0, 0, 0}, {4, 1, 4}, {4, 5, 4}, {0, 1, 0}, {0, 1, 0}};
constexpr unsigned kTuneLen = 3;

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

PlimaStatus Status() {
  PlimaStatus s;
  std::memset(&s, 0xEE, sizeof s);
  EXPECT_TRUE(GetPlimaStatus(&s));
  return s;
}

class PlwTest : public ::testing::Test {
 protected:
  void SetUp() override { setenv("SDL_AUDIODRIVER", "dummy", 1); }
  ScratchDir dir_;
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
    PlimaStatus after;  // Playing, Linked, Speed, Position, BeginPos, EndPos
  };
  const PlimaStatus start{false, false, 3, 0, 1, 0};
  const PlimaStatus loaded{false, false, 3, 0, 1, 3};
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
      {"LinkPlima(OFF)", [] { return LinkPlima(PLIMA_OFF), true; }, true, "", loaded},
      {"LinkPlima(OFF) twice", [] { return LinkPlima(PLIMA_OFF), true; }, true, "", loaded},
      {"GetPlimaStatus with a null pointer", [] { return GetPlimaStatus(nullptr); }, false, "",
       loaded},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(row.call(), row.result);
    const std::string error = PlimaError();
    if (*row.error == '\0') {
      EXPECT_EQ(error, "");
    } else {
      EXPECT_NE(error.find(row.error), std::string::npos) << error;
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

// Waits until the player stops by itself: the music's end phase.
bool PlaysToItsEnd(std::chrono::seconds give_up_after) {
  const auto give_up = std::chrono::steady_clock::now() + give_up_after;
  while (std::chrono::steady_clock::now() < give_up) {
    if (!Status().Playing) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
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

// Plays a long note into the raw file and ends, still linked and playing.
[[noreturn]] void ForgetfulProgram(const std::string& raw) {
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", raw.c_str(), 1);
  const PlimaPhase long_note[] = {{0, 0, 0}, {4, 10, 1000}, {0, 1, 0}, {0, 1, 0}};
  LoadPlimaMEMO(2, long_note);
  LinkPlima(PLIMA_ON);
  SetPlima(PLIMA_ON);
  while (Status().Position == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  exit(Status().Playing && PlimaError()[0] == '\0' ? 0 : 3);
}

// A program that ends while a long note sounds, still linked: the exit hook
// stops it, and the recording of the sound device ends in silence.
TEST(PlwExitTest, TheExitHookSilencesAProgramThatForgotToUnlink) {
  // The child starts afresh, as this process may have run the library's
  // threads, and runs the test again up to EXPECT_EXIT: it finds the file's
  // name in the environment and makes no scratch folder of its own.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const char* inherited = getenv("PLW_TEST_RAW");
  std::optional<ScratchDir> dir;
  std::string raw;
  if (inherited) {
    raw = inherited;
  } else {
    dir.emplace(ScratchDir::kStay);
    raw = dir->Path("out.raw");
    setenv("PLW_TEST_RAW", raw.c_str(), 1);
  }
  // One statement for both: the child finds its death test by the line.
  EXPECT_EXIT(ForgetfulProgram(raw), ::testing::ExitedWithCode(0), "");
  if (inherited) return;
  unsetenv("PLW_TEST_RAW");
  const std::vector<int16_t> v = testing_support::ReadRawSamples(raw);
  ASSERT_GT(v.size(), 4800u) << "the device recorded next to nothing";
  size_t loud = 0;
  for (int16_t x : v) loud += x > 4000 || x < -4000;
  EXPECT_GT(loud, 2400u) << "the note never sounded";
  for (size_t i = v.size() - 100; i < v.size(); ++i) ASSERT_EQ(v[i], 0) << "sample " << i;
}

}  // namespace
