// The tick vector slot, the manual tick source and the real-time tick thread.
//
// PIT time is anchored to the tick sequence: tick i is due at anchor_ns +
// i * 65536 / 1193182 s on CLOCK_MONOTONIC. Each deadline is computed from i
// in integer nanoseconds, so no rounding accumulates over a long run. When
// the thread wakes far too late (the process was stopped, the machine was
// suspended) the anchor moves forward instead of firing a burst of catch-up
// ticks: PIT time then stands still for the time the process was away, which
// is what the tune heard as well.
#include "platform/pc/tick.h"

#include <pthread.h>
#include <sched.h>
#include <sys/prctl.h>
#include <time.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <new>
#include <thread>

#include "platform/pc/gate.h"
#include "platform/pc/pc_state.h"

namespace platform {
namespace pc_internal {

std::atomic<uint64_t> ticks_fired{0};

}  // namespace pc_internal
namespace {

using pc_internal::ticks_fired;

constexpr int64_t kNsPerSecond = 1000000000;
// A thread that wakes more than this many ticks after a deadline re-anchors.
constexpr int64_t kMaxLateTicks = 4;

void NothingVector() {}

std::atomic<TickVector> tick_vector{&NothingVector};

// The due time of the tick being fired by this thread, -1 outside a tick.
// Only the firing thread sees its tick's time; every other thread reads the
// clock.
thread_local int64_t tick_pit_time = -1;

// The real-time source. anchor_ns is written by the tick thread only (at
// start and on a re-anchor) and read by PitNow from any thread.
std::atomic<bool> running{false};
std::atomic<bool> stop_requested{false};
std::atomic<int64_t> anchor_ns{0};
std::mutex lifecycle;  // orders Start and Stop; never taken by the tick

// The thread's handle, in storage that is never destroyed: a child forked
// while the thread runs has no such thread, and the destructor of a copied
// joinable handle at the child's exit would std::terminate. The child
// forgets the handle instead (a child never runs the parent's clean-up).
alignas(std::thread) unsigned char tick_thread_storage[sizeof(std::thread)];
std::thread& tick_thread = *new (tick_thread_storage) std::thread;

void ForgetTickThreadInChild() {
  new (tick_thread_storage) std::thread;
  running.store(false);
  stop_requested.store(false);
}

int64_t MonotonicNs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * kNsPerSecond + ts.tv_nsec;
}

// Nanoseconds from the anchor to the due time of tick i (floor).
int64_t TickOffsetNs(uint64_t i) {
  return static_cast<int64_t>(static_cast<__int128>(i) * kPitClocksPerTick * kNsPerSecond / kPitHz);
}

int64_t NsToPit(int64_t ns) {
  return static_cast<int64_t>(static_cast<__int128>(ns) * kPitHz / kNsPerSecond);
}

void SleepUntil(int64_t deadline_ns) {
  timespec ts;
  ts.tv_sec = static_cast<time_t>(deadline_ns / kNsPerSecond);
  ts.tv_nsec = static_cast<long>(deadline_ns % kNsPerSecond);
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
  }
}

void TickThread() {
  pthread_setname_np(pthread_self(), "dezazur-tick");
  // A 1 ns timer slack halves the wake-up lateness; SCHED_FIFO, where the
  // process may use it, removes the spikes under load. Neither is required.
  prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
  sched_param param{};
  param.sched_priority = sched_get_priority_min(SCHED_FIFO);
  pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);

  const int64_t period_ns = TickOffsetNs(1);
  while (!stop_requested.load(std::memory_order_acquire)) {
    const uint64_t i = ticks_fired.load(std::memory_order_relaxed);
    const int64_t due_ns = anchor_ns.load(std::memory_order_relaxed) + TickOffsetNs(i);
    SleepUntil(due_ns);
    if (stop_requested.load(std::memory_order_acquire)) break;
    const int64_t now_ns = MonotonicNs();
    if (now_ns - due_ns > kMaxLateTicks * period_ns) {
      anchor_ns.store(now_ns - TickOffsetNs(i), std::memory_order_relaxed);
    }
    FireTick();
  }
}

}  // namespace

TickVector GetTickVector() { return tick_vector.load(); }

void SetTickVector(TickVector vector) { tick_vector.store(vector ? vector : &NothingVector); }

void FireTick() {
  InterruptsOff gate;
  const uint64_t i = ticks_fired.load(std::memory_order_relaxed);
  tick_pit_time = static_cast<int64_t>(i) * kPitClocksPerTick;
  tick_vector.load()();
  tick_pit_time = -1;
  ticks_fired.store(i + 1, std::memory_order_relaxed);
}

uint64_t TicksFired() { return ticks_fired.load(std::memory_order_relaxed); }

int64_t PitNow() {
  if (tick_pit_time >= 0) return tick_pit_time;
  // The next tick to come, and the one fired last: a reading between two
  // ticks lies between their times, so the stamps of all changes, from the
  // tick and from the foreground, run forward in the order they were made
  // (the writers are ordered by the gate).
  const int64_t next = static_cast<int64_t>(TicksFired()) * kPitClocksPerTick;
  if (!running.load(std::memory_order_acquire)) return next;
  const int64_t last = next > 0 ? next - kPitClocksPerTick : 0;
  const int64_t real = NsToPit(MonotonicNs() - anchor_ns.load(std::memory_order_relaxed));
  return real < last ? last : (real > next ? next : real);
}

void StartRealTimeTick() {
  std::lock_guard<std::mutex> lock(lifecycle);
  if (running.load()) return;
  // The next tick is due now: tick i at anchor + i periods.
  anchor_ns.store(MonotonicNs() - TickOffsetNs(TicksFired()));
  stop_requested.store(false);
  static std::once_flag fork_handler;
  std::call_once(fork_handler, [] { pthread_atfork(nullptr, nullptr, ForgetTickThreadInChild); });
  running.store(true, std::memory_order_release);
  tick_thread = std::thread(TickThread);
}

void StopRealTimeTick() {
  std::lock_guard<std::mutex> lock(lifecycle);
  if (!running.load()) return;
  stop_requested.store(true, std::memory_order_release);
  if (tick_thread.get_id() == std::this_thread::get_id()) {
    tick_thread.detach();  // asked from inside the tick: the thread ends by itself
  } else {
    tick_thread.join();  // at most one tick period
  }
  running.store(false, std::memory_order_release);
}

bool RealTimeTickRunning() { return running.load(); }

}  // namespace platform
