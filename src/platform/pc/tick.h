// The BIOS timer tick (interrupt 1Ch) and the clocks that fire it.
//
// The timer chip counts 1193182 Hz and divides by 65536, so a tick comes every
// 65536 / 1193182 s = 54.9254 ms, 18.2065 times a second. Time in this layer
// is counted in timer-chip clocks ("PIT time"): tick n is due at PIT time
// n * 65536. A tick source fires the installed vector with the interrupt gate
// held; the real-time source does it from a thread on absolute deadlines, a
// playing sound device from its audio callback at each tick's sample, the
// manual source (FireTick from a test or a virtual clock) one tick at a time.
#pragma once

#include <cstdint>

namespace platform {

constexpr int64_t kPitHz = 1193182;
constexpr int64_t kPitClocksPerTick = 65536;

using TickVector = void (*)();

/// The tick vector slot. At start it holds a vector that does nothing.
TickVector GetTickVector();
void SetTickVector(TickVector vector);

/// Fires the next tick now: takes the gate, runs the installed vector, releases
/// the gate. Speaker changes made inside are stamped with the tick's PIT time.
/// This is the manual tick source; the real-time thread and the sound
/// device's callback call it too.
void FireTick();
/// Ticks fired so far.
uint64_t TicksFired();

/// The current time in PIT clocks: inside a tick, the tick's own due time;
/// outside, the real-time clock's position when it runs, else the time of the
/// next tick to come (a manual clock stands still between ticks).
int64_t PitNow();

/// Starts the real-time tick thread (tick n due at start + n * 65536 / 1193182 s).
void StartRealTimeTick();
/// Stops and joins it; nothing happens when it does not run. Never call it
/// with the gate held: the tick may be waiting for the gate.
void StopRealTimeTick();
bool RealTimeTickRunning();

}  // namespace platform
