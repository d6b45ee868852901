// What the player library's tests share: a short tune as an exported
// program's IMData, the status as a program reads it, a wait for the tune's
// end, and the fixture that plays on SDL's dummy sound driver in a scratch
// folder.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "plw/plw.h"
#include "testing/scratch_dir.h"

namespace plw_testing {

// 4C 4, 4E 4, ENDPLW, as an exported program's IMData: entry 0, the
// phases, the end entry.
inline const PlimaPhase kTune[] = {{0, 0, 0}, {4, 1, 4}, {4, 5, 4}, {0, 1, 0}, {0, 1, 0}};
inline constexpr unsigned kTuneLen = 3;

inline PlimaStatus Status() {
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

// Waits until the player stops by itself: the music's end phase.
inline bool PlaysToItsEnd(std::chrono::seconds give_up_after) {
  const auto give_up = std::chrono::steady_clock::now() + give_up_after;
  while (std::chrono::steady_clock::now() < give_up) {
    if (!Status().Playing) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

}  // namespace plw_testing
