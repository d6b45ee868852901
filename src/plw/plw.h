/* The player unit PLW for C programs: the tick player of DEZAZUR as a
 * library (libplw.so.1), by the player's own names.
 *
 * One global player plays a table of 4-byte phases, loaded from memory
 * (LoadPlimaMEMO, the IMData array of an exported ".PAS" program) or from a
 * ".PLW" file (LoadPlimaFile), through the sound device from the emulated
 * 18.2 Hz timer tick. It plays only while it is both linked (LinkPlima(ON):
 * the tick handler installed, the sound device open and the tick running)
 * and playing (SetPlima(ON)); the music's end phase stops it by itself.
 *
 * Every call may come from any one thread of the program at a time; the
 * library's own threads (the tick, the sound device's) share the player
 * with it through one lock. No call crashes on a bad argument: it changes
 * nothing and says why in PlimaError. At process exit the library stops
 * playing, unlinks, silences the speaker and closes the sound device, also
 * when the program forgot LinkPlima(PLIMA_OFF).
 *
 * Without a sound device (none there, or SDL_AUDIODRIVER naming none that
 * works) the tune plays silently on its own clock and PlimaError says so
 * after LinkPlima(PLIMA_ON). SDL_AUDIODRIVER chooses the sound driver as
 * for SDL programs ("disk" with SDL_DISKAUDIOFILE records raw 16-bit
 * samples). */
#ifndef PLW_H
#define PLW_H

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* One phase: a note (Octave 1..6, Note 1..12 semitones up from C, Duration
 * in time units) or, with Octave 0, a control phase (the operation code in
 * the low 4 bits of Note, a register number in its high 4 bits, the operand
 * in Duration). In a ".PLW" file Duration is stored low byte first. The
 * headers that "dezazur --c" writes declare the same type under the same
 * guard, so either may come first. */
#ifndef PLIMA_PHASE_DEFINED
#define PLIMA_PHASE_DEFINED
typedef struct PlimaPhase {
  uint8_t Octave;
  uint8_t Note;
  uint16_t Duration;
} PlimaPhase;
#endif

#ifdef __cplusplus
static_assert(sizeof(PlimaPhase) == 4, "a phase is 4 bytes");
#else
_Static_assert(sizeof(PlimaPhase) == 4, "a phase is 4 bytes");
#endif

/* Arguments of LinkPlima and SetPlima. */
enum { PLIMA_OFF = 0, PLIMA_ON = 1 };

/* Speeds: timer ticks per unit of Duration; the smaller, the faster. */
enum {
  PLIMA_HYPERFAST = 1,
  PLIMA_FAST = 2,
  PLIMA_NORMAL = 3,
  PLIMA_SLOW = 4,
  PLIMA_SLOWEST = 5,
  PLIMA_HYPERSLOW = 6
};

/* The most phases a tune may hold. */
enum { PLIMA_MAX_PHASES = 2000 };

/* What the player does now. */
typedef struct PlimaStatus {
  bool Playing;      /* the play switch (the end phase turns it off) */
  bool Linked;       /* the tick handler is installed */
  uint8_t Speed;     /* PLIMA_HYPERFAST..PLIMA_HYPERSLOW */
  uint16_t Position; /* the current phase, 1..; 0 before the first */
  uint16_t BeginPos; /* the play range: after EndPos play goes on at BeginPos */
  uint16_t EndPos;
} PlimaStatus;

/* Takes a tune from memory: data holds entry 0 (all zero), the len phases of
 * the music and an end phase, as the IMData array of an exported program
 * (len is its IMLen). The phases are copied; the player is reset (stopped,
 * the whole tune as the range, speed NORMAL, position 0, the registers
 * cleared); the link state stays. False, and nothing changed, when data is
 * null or len is above PLIMA_MAX_PHASES. len 0 loads an empty tune. */
bool LoadPlimaMEMO(unsigned int len, const PlimaPhase* data);

/* Takes a tune from a ".PLW" file, as LoadPlimaMEMO does from memory. False,
 * and nothing changed, when the file cannot be read, does not start with the
 * header "PLIMAFILE" "1.10", or its size is no whole number of phases (at
 * most PLIMA_MAX_PHASES after entry 0). */
bool LoadPlimaFile(const char* path);

/* PLIMA_ON: installs the tick handler (once: linking twice changes nothing),
 * opens the sound device and starts the tick. PLIMA_OFF: removes the
 * handler, stops the tick and closes the sound device, which silences it.
 * The play switch stays as it is. */
void LinkPlima(bool on);

/* The play switch. PLIMA_OFF silences the speaker; PLIMA_ON goes on where
 * PLIMA_OFF stopped (nothing advances while unlinked). */
void SetPlima(bool on);

/* The speed, PLIMA_HYPERFAST..PLIMA_HYPERSLOW; any other value changes
 * nothing. The phase that sounds keeps its length; the next one takes the
 * new speed. */
void SetPlimaSpeed(int speed);

/* Stops, sets the range to the whole tune, position 0, speed NORMAL. */
void ResetPlima(void);

/* Goes back to the start of the range; the play switch and the speed stay. */
void RestartPlima(void);

/* Fills *status with what the player does now; false when status is null. */
bool GetPlimaStatus(PlimaStatus* status);

/* Why the last call of the calls above did not do all it was asked, or ""
 * when it did. The text stays valid until the next call. */
const char* PlimaError(void);

#ifdef __cplusplus
}
#endif

#endif /* PLW_H */
