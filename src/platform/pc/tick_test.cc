#include "platform/pc/tick.h"

#include <gtest/gtest.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/pc/gate.h"
#include "platform/pc/pc_seams.h"

namespace platform {
namespace {

class TickTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetTicks(); }
  void TearDown() override { ResetTicks(); }
};

// Waits (loosely) until at least n ticks have been fired.
bool WaitForTicks(uint64_t n) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (TicksFired() < n) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

int64_t NowNs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t{ts.tv_sec} * 1000000000 + ts.tv_nsec;
}

// The vectors record what they see; the tests read it after the ticks.
std::vector<int64_t> seen_pit;
std::vector<char> seen_order;
TickVector chained_vector = nullptr;

void RecordPit() { seen_pit.push_back(PitNow()); }
void FirstVector() { seen_order.push_back('a'); }
void ChainingVector() {
  seen_order.push_back('b');
  chained_vector();  // the previous handler runs after this one's work
}

TEST_F(TickTest, ManualTicksRunTheVectorAtTheirOwnTime) {
  GetTickVector()();  // the start vector does nothing
  FireTick();
  EXPECT_EQ(TicksFired(), 1u);

  seen_pit.clear();
  SetTickVector(&RecordPit);
  EXPECT_EQ(PitNow(), 1 * kPitClocksPerTick);  // between ticks: the next one's time
  FireTick();
  FireTick();
  EXPECT_EQ(seen_pit, (std::vector<int64_t>{1 * kPitClocksPerTick, 2 * kPitClocksPerTick}));
  EXPECT_EQ(PitNow(), 3 * kPitClocksPerTick);
  EXPECT_EQ(TicksFired(), 3u);

  ResetTicks();
  EXPECT_EQ(TicksFired(), 0u);
  EXPECT_EQ(PitNow(), 0);
  EXPECT_NE(GetTickVector(), &RecordPit);
}

TEST_F(TickTest, AHandlerChainsToThePreviousVector) {
  seen_order.clear();
  SetTickVector(&FirstVector);
  {
    InterruptsOff gate;  // the swap is made with interrupts off
    chained_vector = GetTickVector();
    SetTickVector(&ChainingVector);
  }
  FireTick();
  FireTick();
  SetTickVector(chained_vector);
  FireTick();
  EXPECT_EQ(std::string(seen_order.begin(), seen_order.end()), "babaa");
}

// The real-time thread, loosely: it fires, it stops, it starts once.
std::mutex rt_mutex;
std::vector<std::thread::id> rt_threads;
std::vector<int64_t> rt_fired_ns;
std::vector<int64_t> rt_pit;
std::atomic<int> slow_tick{-1};
std::atomic<bool> stop_inside{false};

void RealTimeVector() {
  const uint64_t index = TicksFired();
  {
    std::lock_guard<std::mutex> lock(rt_mutex);
    rt_threads.push_back(std::this_thread::get_id());
    rt_fired_ns.push_back(NowNs());
    rt_pit.push_back(PitNow());
  }
  if (static_cast<int>(index) == slow_tick.load()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // 9 ticks' worth
  }
  if (stop_inside.load()) StopRealTimeTick();
}

class RealTimeTickTest : public TickTest {
 protected:
  void SetUp() override {
    TickTest::SetUp();
    std::lock_guard<std::mutex> lock(rt_mutex);
    rt_threads.clear();
    rt_fired_ns.clear();
    rt_pit.clear();
    slow_tick = -1;
    stop_inside = false;
    SetTickVector(&RealTimeVector);
  }
};

TEST_F(RealTimeTickTest, FiresFromOneThreadAndStops) {
  StopRealTimeTick();  // not running: nothing happens
  StartRealTimeTick();
  StartRealTimeTick();  // a second start changes nothing
  EXPECT_TRUE(RealTimeTickRunning());
  ASSERT_TRUE(WaitForTicks(4));
  {
    // Between ticks the clock stands between the last tick and the next.
    InterruptsOff gate;
    const int64_t next = static_cast<int64_t>(TicksFired()) * kPitClocksPerTick;
    const int64_t now = PitNow();
    EXPECT_GE(now, next - kPitClocksPerTick);
    EXPECT_LE(now, next);
  }
  StopRealTimeTick();
  EXPECT_FALSE(RealTimeTickRunning());
  const uint64_t fired = TicksFired();
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  EXPECT_EQ(TicksFired(), fired);

  std::lock_guard<std::mutex> lock(rt_mutex);
  ASSERT_EQ(rt_threads.size(), fired);
  for (size_t i = 0; i < rt_threads.size(); ++i) {
    EXPECT_EQ(rt_threads[i], rt_threads[0]) << "tick " << i;
    EXPECT_NE(rt_threads[i], std::this_thread::get_id());
    EXPECT_EQ(rt_pit[i], static_cast<int64_t>(i) * kPitClocksPerTick) << "tick " << i;
  }
}

TEST_F(RealTimeTickTest, ContinuesTheCountOfManualTicks) {
  FireTick();
  FireTick();
  StartRealTimeTick();
  ASSERT_TRUE(WaitForTicks(4));
  StopRealTimeTick();
  std::lock_guard<std::mutex> lock(rt_mutex);
  ASSERT_GE(rt_pit.size(), 4u);
  for (size_t i = 0; i < rt_pit.size(); ++i) {
    EXPECT_EQ(rt_pit[i], static_cast<int64_t>(i) * kPitClocksPerTick) << "tick " << i;
  }
}

TEST_F(RealTimeTickTest, SkipsAheadInsteadOfBurstingAfterALongStall) {
  slow_tick = 1;
  StartRealTimeTick();
  ASSERT_TRUE(WaitForTicks(5));
  StopRealTimeTick();
  std::lock_guard<std::mutex> lock(rt_mutex);
  ASSERT_GE(rt_fired_ns.size(), 5u);
  // Ticks 2, 3 and 4 follow the stall at the tick rate: catching up on the
  // nine missed deadlines would fire them back to back.
  EXPECT_GE(rt_fired_ns[4] - rt_fired_ns[2], 80 * 1000000) << "a burst of catch-up ticks";
}

TEST_F(RealTimeTickTest, StopsFromInsideTheTick) {
  stop_inside = true;
  StartRealTimeTick();
  ASSERT_TRUE(WaitForTicks(1));
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  EXPECT_FALSE(RealTimeTickRunning());
  EXPECT_EQ(TicksFired(), 1u);
}

}  // namespace
}  // namespace platform
