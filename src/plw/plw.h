/* SPDX-License-Identifier: MIT */
/* The player unit PLW for C and C++ programs: the tick player of DEZAZUR as
 * a library (libplw.so.1, libplw.a), by the player's own names.
 *
 * One global player plays a table of 4-byte phases, loaded from memory
 * (LoadPlimaMEMO, the IMData array of an exported ".PAS" program), from the
 * bytes of a ".PLW" file (LoadPlimaData, what `xxd -i tune.plw` gives) or
 * from the file itself (LoadPlimaFile), through the sound device from the
 * emulated 18.2 Hz timer tick. It plays only while it is both linked
 * (LinkPlima(PLIMA_ON): the tick handler installed, the sound device open
 * and the tick running) and playing (SetPlima(PLIMA_ON)); the music's end
 * phase stops it by itself, and GetPlimaStatus then says it has ended.
 *
 * Threads. Every call may come from any thread; the calls follow one
 * another, and the library's own threads (the tick, the sound device's)
 * share the player with them through one lock. They run with every signal
 * blocked, so the program's signal handlers never run on them.
 *
 * Signals. SetPlima(PLIMA_OFF) is the one call a signal handler may make: it
 * waits for no lock; the player stops at once, or at the latest at the next
 * tick and before any later call returns. Every other call may wait for a
 * call of another thread, and must not be made from a signal handler.
 *
 * Errors. No call crashes on a bad argument: it changes nothing, and the
 * calling thread's PlimaErrorCode and PlimaError say why. Every call but
 * those two sets them: a call that did all it was asked clears them. They
 * are the calling thread's own, and the text stays valid until that thread's
 * next call.
 *
 * A good neighbour. The library initialises only SDL's audio subsystem
 * (SDL_InitSubSystem), and quits only what it initialised, so a program
 * that uses SDL itself keeps its window, events and timers; the program's
 * SDL log function, SDL hints, ALSA error handler and signal handlers stay
 * as they were. At process exit the library stops playing, unlinks,
 * silences the speaker and closes the sound device, also when the program
 * forgot LinkPlima(PLIMA_OFF); exit waits at most one tick for a call that
 * another thread is making. A child process made by fork() never runs that
 * clean-up and never touches the parent's sound device: in a child of a
 * linked process the player is unlinked and stopped, and LinkPlima(PLIMA_ON)
 * fails (PLIMA_ERROR_FORKED). Unloading the library (dlclose) stops it and
 * frees all it holds.
 *
 * Without a sound device (none there, or SDL_AUDIODRIVER naming none that
 * works) the tune plays silently on its own clock and LinkPlima says so
 * (PLIMA_ERROR_NO_DEVICE). SDL_AUDIODRIVER chooses the sound driver as for
 * SDL programs ("disk" with SDL_DISKAUDIOFILE records raw 16-bit samples;
 * "dummy" asks for silence).
 *
 * The header is C89 and C++98 and later. */
#ifndef PLW_H
#define PLW_H

#include <stddef.h>

#include "plw_version.h"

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
  unsigned char Octave;
  unsigned char Note;
  unsigned short Duration;
} PlimaPhase;
#endif

/* A phase is 4 bytes (an array of size -1 does not compile otherwise). */
typedef char PlimaPhaseIsFourBytes[sizeof(PlimaPhase) == 4 ? 1 : -1];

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

/* Why a call did not do all it was asked: what PlimaErrorCode() returns. */
enum PlimaErrorCode {
  PLIMA_ERROR_NONE = 0,       /* the last call did all it was asked */
  PLIMA_ERROR_NULL = 1,       /* a null pointer where data was needed */
  PLIMA_ERROR_TOO_LONG = 2,   /* more phases than PLIMA_MAX_PHASES */
  PLIMA_ERROR_READ = 3,       /* the file cannot be read */
  PLIMA_ERROR_NOT_PLW = 4,    /* the bytes do not start with the ".PLW" header */
  PLIMA_ERROR_CUT_SHORT = 5,  /* the size is no whole number of phases */
  PLIMA_ERROR_SPEED = 6,      /* no speed 1..6 */
  PLIMA_ERROR_RANGE = 7,      /* no play range within the tune */
  PLIMA_ERROR_NO_TUNE = 8,    /* SetPlima(ON) with no tune loaded: nothing plays */
  PLIMA_ERROR_NOT_LINKED = 9, /* SetPlima(ON) while unlinked: nothing plays yet */
  PLIMA_ERROR_NO_DEVICE = 10, /* linked, but no sound device: playing silently */
  PLIMA_ERROR_FORKED = 11,    /* in a child of a linked process: the device is the parent's */
  PLIMA_ERROR_EXITING = 12    /* the process is exiting: the call did nothing */
};

/* What the player does now (GetPlimaStatus). Times are in ticks of the
 * timer, 65536 / 1193182 s each (about 18.2 a second). */
typedef struct PlimaStatus {
  unsigned char Playing;   /* the play switch (the end phase turns it off) */
  unsigned char Linked;    /* the tick handler is installed */
  unsigned char Speed;     /* PLIMA_HYPERFAST..PLIMA_HYPERSLOW */
  unsigned short Position; /* the current phase, 1..; 0 before the first */
  unsigned short BeginPos; /* the play range: after EndPos play goes on at BeginPos */
  unsigned short EndPos;
  unsigned char Ended;  /* the end phase stopped it (not SetPlima(OFF)) */
  unsigned char HasEnd; /* the tune reaches its end phase: Length holds */
  unsigned int Length;  /* ticks from ResetPlima to the end phase; 0 when none */
  unsigned int Played;  /* ticks played since the last load, reset or restart */
} PlimaStatus;

/* Takes a tune from memory: data holds entry 0 (all zero), the len phases of
 * the music and an end phase, as the IMData array of an exported program
 * (len is its IMLen): len + 2 phases are read, the end entry included, so an
 * array without it must go through LoadPlimaData. The phases are copied;
 * the player is reset (stopped, the whole tune as the range, speed NORMAL,
 * position 0, the registers cleared); the link state stays. Nonzero when
 * loaded; 0, and nothing changed, when data is null or len is above
 * PLIMA_MAX_PHASES. len 0 loads an empty tune. */
int LoadPlimaMEMO(unsigned int len, const PlimaPhase* data);

/* Takes a tune from the size bytes of a ".PLW" file's image (the header
 * "PLIMAFILE" "1.10", entry 0 and the phases, as `xxd -i tune.plw` gives
 * them), as LoadPlimaMEMO does from memory; no byte past size is read. 0,
 * and nothing changed, when bytes is null, the header is not there, or the
 * size is no whole number of phases (at most PLIMA_MAX_PHASES after entry
 * 0). */
int LoadPlimaData(const void* bytes, size_t size);

/* Takes a tune from a ".PLW" file, as LoadPlimaData does from its bytes; 0,
 * and nothing changed, also when the file cannot be read. */
int LoadPlimaFile(const char* path);

/* PLIMA_ON: installs the tick handler (once: linking twice changes nothing),
 * opens the sound device and starts the tick. PLIMA_OFF: removes the
 * handler, stops the tick and closes the sound device, which silences it.
 * The play switch stays as it is. */
void LinkPlima(int on);

/* The play switch. PLIMA_OFF silences the speaker (and may come from a
 * signal handler); PLIMA_ON goes on where PLIMA_OFF stopped (nothing
 * advances while unlinked). */
void SetPlima(int on);

/* The speed, PLIMA_HYPERFAST..PLIMA_HYPERSLOW; any other value changes
 * nothing. The phase that sounds keeps its length; the next one takes the
 * new speed. */
void SetPlimaSpeed(int speed);

/* The play range, as the console's B and E set it: after end, play goes on
 * at begin (RestartPlima goes there at once). 1 <= begin <= end <= the
 * tune's phases, else 0 and nothing changed. Position, speed and the play
 * switch stay. */
int SetPlimaRange(unsigned int begin, unsigned int end);

/* Stops, sets the range to the whole tune, position 0, speed NORMAL. */
void ResetPlima(void);

/* Goes back to the start of the range; the play switch and the speed stay. */
void RestartPlima(void);

/* Fills *status with what the player does now; 0 when status is null. */
int GetPlimaStatus(PlimaStatus* status);

/* Why the calling thread's last call did not do all it was asked, or "" when
 * it did. The text stays valid until the same thread's next call. */
const char* PlimaError(void);
/* The same as a code of enum PlimaErrorCode: PLIMA_ERROR_NONE when it did. */
int PlimaErrorCode(void);

/* The library's version, PLW_VERSION_NUMBER of its major, minor and patch
 * numbers: what the program runs with, beside the PLW_VERSION macros it was
 * compiled with. */
long PlimaVersion(void);

#ifdef __cplusplus
}
#endif

#endif /* PLW_H */
