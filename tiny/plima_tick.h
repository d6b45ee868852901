/* SPDX-License-Identifier: MIT */
/* plima_tick: the tick player of DEZAZUR for firmware, freestanding C99.
 *
 * It plays a tune exported by "dezazur --c TUNE" (TUNE.H: the array
 * tune_phases, entry 0, the phases and the end entry, and tune_length) the
 * way the player of the program and of libplw plays it, tick for tick: the
 * notes, the pauses, the repeat blocks, the jumps, the speed changes and the
 * fifteen byte registers. It needs no C library, allocates nothing and
 * never blocks: the whole player is one struct plima_tick that the caller
 * owns (68 bytes on an AVR), and one call per timer tick.
 *
 *   #include "plima_tick.h"
 *   #include "tune.h"
 *   static struct plima_tick player;
 *   plima_tick_start(&player, tune_phases, tune_length);
 *   every 65536 / 1193182 s (18.2065 times a second, 54.9254 ms):
 *     divisor = plima_tick_step(&player);   0: silence
 *     hz = plima_tick_hz(&player);          the same tone in Hz
 *
 * The tone is the PC speaker's: 1193182 / divisor Hz, the divisor of the
 * player's own frequency table (octave 3 A is 439 Hz). tone_example.ino
 * drives a microcontroller's tone()/noTone() with it.
 *
 * The player starts as the program starts it: the whole tune as the play
 * range, speed NORMAL (3 ticks a unit), the registers zero, playing. The
 * tune's end phase stops it (plima_tick_ended); a tune without one plays for
 * ever, wrapping to its first phase after its last. A cycle of control
 * phases that takes no time (a JMP onto itself) is cut after 65536 control
 * phases in one tick, as the player cuts it: the tick is silent and the next
 * one steps on. The phases are read in place and never changed. */
#ifndef PLIMA_TICK_H
#define PLIMA_TICK_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* One phase, as DEZAZUR's headers and plw.h declare it: a note (Octave
 * 1..6, Note 1..12 semitones up from C, Duration in time units) or, with
 * Octave 0, a control phase (the operation code in the low 4 bits of Note,
 * a register number in its high 4 bits, the operand in Duration). */
#ifndef PLIMA_PHASE_DEFINED
#define PLIMA_PHASE_DEFINED
typedef struct PlimaPhase {
  uint8_t Octave;
  uint8_t Note;
  uint16_t Duration;
} PlimaPhase;
#endif

/* The player's state; the fields are the player's own, for reading. */
struct plima_tick {
  const PlimaPhase* phases; /* entry 0, then phases 1..length */
  uint16_t length;          /* the tune's phases */
  uint16_t position;        /* the current phase, 0 before the first */
  uint16_t ticks_left;      /* ticks still to run of the current phase */
  uint16_t hz;              /* the tone that sounds, 0 for silence */
  uint8_t speed;            /* ticks per unit, 1..6 */
  uint8_t playing;          /* 1 until the end phase */
  uint8_t repeat_depth;     /* open repeat blocks, 0..10 */
  uint8_t registers[15];    /* X1..X15 */
  struct {
    uint16_t return_pos; /* the REPEAT phase that opened the block */
    uint16_t repeats_left;
  } repeat_stack[10];
};

/* The most phases a tune holds. */
enum { PLIMA_TICK_MAX_PHASES = 2000 };

/* Starts the tune: phases as the exported header holds it (entry 0, the
 * length phases, the end entry), length its phase count. A length above
 * PLIMA_TICK_MAX_PHASES is taken as that many; a null phases or length 0 is
 * an empty tune, which ends at its first tick, as the player plays one. */
void plima_tick_start(struct plima_tick* s, const PlimaPhase* phases, uint16_t length);

/* One timer tick: returns the PIT divisor of the tone to sound from now
 * until the next tick, or 0 for silence. */
uint16_t plima_tick_step(struct plima_tick* s);

/* The tone that sounds since the last step in Hz (the player's table), or 0. */
uint16_t plima_tick_hz(const struct plima_tick* s);

/* Nonzero once the end phase was reached: from then on every step is silent. */
int plima_tick_ended(const struct plima_tick* s);

#ifdef __cplusplus
}
#endif

#endif /* PLIMA_TICK_H */
