// SPDX-License-Identifier: MIT
// A tune from DEZAZUR on a microcontroller's pin: a piezo buzzer or a small
// speaker (through a resistor) on BUZZER_PIN, the tone from tone(), silence
// from noTone(). Put tune.h ("dezazur --c tune.mus"), plima_tick.h and
// plima_tick.c beside this sketch and rename tune_phases and tune_length to
// the names in your tune.h.
//
// The timer tick is the PC's: 65536 / 1193182 s = 54925.401 us. It is kept
// on micros() without drift: 54925 us a tick plus a remainder of 478650 /
// 1193182 us carried from tick to tick.
#include "plima_tick.h"
#include "tune.h"

const int BUZZER_PIN = 8;

static struct plima_tick player;
static unsigned long next_tick;  // micros() of the next tick
static unsigned long remainder;  // the part of a microsecond carried, in 1/1193182

void setup() {
  pinMode(BUZZER_PIN, OUTPUT);
  plima_tick_start(&player, tune_phases, tune_length);
  next_tick = micros();
}

void loop() {
  if ((long)(micros() - next_tick) < 0) return;
  next_tick += 54925;
  remainder += 478650;
  if (remainder >= 1193182) {
    remainder -= 1193182;
    next_tick += 1;
  }
  const unsigned int hz_before = plima_tick_hz(&player);
  plima_tick_step(&player);
  const unsigned int hz = plima_tick_hz(&player);
  if (hz == hz_before) return;  // the tone goes on: no change, no click
  if (hz == 0) {
    noTone(BUZZER_PIN);
  } else {
    tone(BUZZER_PIN, hz);
  }
  // Once the tune has ended, nothing sounds again: a sketch could sleep here.
}
