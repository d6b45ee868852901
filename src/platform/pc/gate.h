// The interrupt gate: one process-wide lock that stands for "interrupts off".
//
// On the PC the tick handler ran with interrupts disabled, between two steps
// of the foreground. Here the tick thread holds the gate for the whole run of
// the tick vector, the foreground holds it around each store into state it
// shares with the tick (player state, video memory), and the terminal thread
// holds it only while it copies video memory. The gate is recursive, so a
// control that already holds it may call a writer that takes it again.
// Never call a blocking host service while holding it.
#pragma once

namespace platform {

/// Disables "interrupts": takes the gate. Pairs with EnableInterrupts.
void DisableInterrupts();
/// Enables "interrupts": releases the gate.
void EnableInterrupts();

/// In the child after fork(), when the forking thread held the gate: the
/// gate free again, held by nobody.
void GateAfterFork();

/// Holds the gate for the lifetime of the object.
class InterruptsOff {
 public:
  InterruptsOff() { DisableInterrupts(); }
  ~InterruptsOff() { EnableInterrupts(); }
  InterruptsOff(const InterruptsOff&) = delete;
  InterruptsOff& operator=(const InterruptsOff&) = delete;
};

}  // namespace platform
