// How well the real-time tick keeps time: runs it for N seconds (argument,
// default 60) and prints the long-run rate error against 1193182 / 65536 Hz
// and the lateness of the ticks (median, 99th percentile, worst), beside the
// same figures of a bare clock_nanosleep loop on absolute deadlines that runs
// at the same time: the floor that the host gives.
#include <pthread.h>
#include <sched.h>
#include <sys/prctl.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "platform/pc/tick.h"

namespace {

using platform::kPitClocksPerTick;
using platform::kPitHz;

int64_t NowNs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t{ts.tv_sec} * 1000000000 + ts.tv_nsec;
}

int64_t TickOffsetNs(int64_t i) {
  return static_cast<int64_t>(static_cast<__int128>(i) * kPitClocksPerTick * 1000000000 / kPitHz);
}

// Wake-up times of the tick vector, by tick index.
std::vector<int64_t> tick_ns;
std::atomic<bool> tick_fifo{false};

void RecordTick() {
  const uint64_t i = platform::TicksFired();
  if (i < tick_ns.size()) tick_ns[i] = NowNs();
  if (i == 0) {
    int policy = 0;
    sched_param param{};
    pthread_getschedparam(pthread_self(), &policy, &param);
    tick_fifo = policy == SCHED_FIFO;
  }
}

struct Figures {
  size_t ticks = 0;
  double rate_error_ppm = 0;
  double median_us = 0, p99_us = 0, max_us = 0;
};

// The long-run rate from the least-squares slope of wake-up time over tick
// index; the lateness against each tick's deadline.
Figures Measure(const std::vector<int64_t>& woke_ns, int64_t anchor_ns) {
  Figures f;
  std::vector<double> late_us;
  double sx = 0, sy = 0, sxx = 0, sxy = 0;
  for (size_t i = 0; i < woke_ns.size() && woke_ns[i] != 0; ++i) {
    const double x = static_cast<double>(i);
    const double y = static_cast<double>(woke_ns[i] - anchor_ns);
    sx += x, sy += y, sxx += x * x, sxy += x * y;
    late_us.push_back((woke_ns[i] - anchor_ns - TickOffsetNs(i)) / 1000.0);
  }
  f.ticks = late_us.size();
  if (f.ticks < 3) return f;
  const double n = static_cast<double>(f.ticks);
  const double period_ns = (n * sxy - sx * sy) / (n * sxx - sx * sx);
  const double nominal_ns = 1e9 * kPitClocksPerTick / kPitHz;
  f.rate_error_ppm = (nominal_ns / period_ns - 1) * 1e6;
  std::sort(late_us.begin(), late_us.end());
  f.median_us = late_us[late_us.size() / 2];
  f.p99_us = late_us[std::min(late_us.size() - 1, late_us.size() * 99 / 100)];
  f.max_us = late_us.back();
  return f;
}

void Print(const char* name, const Figures& f) {
  std::printf("%-22s %7zu %12.2f %11.1f %11.1f %11.1f\n", name, f.ticks, f.rate_error_ppm,
              f.median_us, f.p99_us, f.max_us);
}

}  // namespace

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
  if (seconds <= 0) {
    std::fprintf(stderr, "usage: tick_timing [SECONDS]\n");
    return 2;
  }
  const int64_t ticks = seconds * kPitHz / kPitClocksPerTick;
  tick_ns.assign(ticks, 0);
  std::vector<int64_t> floor_ns(ticks, 0);

  // The floor: the same deadlines, half a tick apart from the tick's, so the
  // two never wake at once.
  bool floor_fifo = false;
  const int64_t floor_anchor = NowNs() + TickOffsetNs(1) / 2;
  std::thread floor_loop([&] {
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    sched_param param{};
    param.sched_priority = sched_get_priority_min(SCHED_FIFO);
    floor_fifo = pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0;
    for (int64_t i = 0; i < ticks; ++i) {
      const int64_t due = floor_anchor + TickOffsetNs(i);
      timespec ts{static_cast<time_t>(due / 1000000000), static_cast<long>(due % 1000000000)};
      while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) != 0) {
      }
      floor_ns[i] = NowNs();
    }
  });

  platform::SetTickVector(&RecordTick);
  const int64_t tick_anchor = NowNs();  // the thread's anchor follows within a microsecond
  platform::StartRealTimeTick();
  while (platform::TicksFired() < static_cast<uint64_t>(ticks)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  platform::StopRealTimeTick();
  floor_loop.join();

  std::printf("%d s, nominal %.6f Hz; SCHED_FIFO: tick %s, floor %s\n", seconds,
              double(kPitHz) / kPitClocksPerTick, tick_fifo ? "yes" : "no",
              floor_fifo ? "yes" : "no");
  std::printf("%-22s %7s %12s %11s %11s %11s\n", "", "ticks", "rate ppm", "late med us",
              "late p99 us", "late max us");
  Print("real-time tick", Measure(tick_ns, tick_anchor));
  Print("bare clock_nanosleep", Measure(floor_ns, floor_anchor));
  return 0;
}
