#!/usr/bin/env bash
# bench/tiny_avr_size.sh: the size of the freestanding tick player (tiny/)
# for an ATmega328P, built with avr-gcc -Os (Debian's gcc-avr, avr-libc):
# the object alone (code, constant table, no C library), and a whole
# firmware image that plays an example tune from its exported header on a
# pin through timer 1, without the Arduino core.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
dezazur=${DEZAZUR:-$top/build/dezazur}
tune=${1:-$top/examples/ode_to_joy.mus}
command -v avr-gcc >/dev/null || { echo "avr-gcc is missing: apt-get install gcc-avr avr-libc" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
flags=(-mmcu=atmega328p -Os -std=c99 -Wall -Wextra -pedantic -Werror -I"$top/tiny")

avr-gcc "${flags[@]}" -c "$top/tiny/plima_tick.c" -o "$work/plima_tick.o"
echo "plima_tick.o for the ATmega328P, avr-gcc $(avr-gcc -dumpversion) -Os:"
avr-size "$work/plima_tick.o" | sed 's/^/  /'

"$dezazur" -q --c -o "$work/tune.h" "$tune"
name=$(sed -n 's/^enum { \(.*\)_length = .*/\1/p' "$work/tune.h")
cat >"$work/firmware.c" <<C
#include <avr/interrupt.h>
#include <avr/io.h>
#include "plima_tick.h"
#include "tune.h"
static struct plima_tick player;
/* Timer 1 toggles OC1A (PB1, Arduino pin 9) at the tone: 16 MHz / 8 / 2 / f. */
static void sound(uint16_t hz) {
  if (hz == 0) { TCCR1A = 0; PORTB &= (uint8_t)~_BV(PB1); return; }
  OCR1A = (uint16_t)(1000000UL / hz - 1);
  TCCR1A = _BV(COM1A0);
}
/* Timer 0 gives 1 ms; a tick every 55 ms (the PC's 54.9254 ms, near enough here). */
static volatile uint8_t ms;
ISR(TIMER0_COMPA_vect) { ++ms; }
int main(void) {
  DDRB |= _BV(PB1);
  TCCR1B = _BV(WGM12) | _BV(CS11);
  TCCR0A = _BV(WGM01); TCCR0B = _BV(CS01) | _BV(CS00); OCR0A = 249; TIMSK0 = _BV(OCIE0A);
  sei();
  plima_tick_start(&player, ${name}_phases, ${name}_length);
  for (;;) {
    uint16_t before = plima_tick_hz(&player);
    while (ms < 55) {}
    ms = 0;
    plima_tick_step(&player);
    if (plima_tick_hz(&player) != before) sound(plima_tick_hz(&player));
  }
}
C
avr-gcc "${flags[@]}" -std=gnu99 -I"$work" "$work/firmware.c" "$top/tiny/plima_tick.c" -o "$work/firmware.elf"
echo "a firmware that plays $(basename "$tune") ($(sed -n 's/^enum { .*_length = \(.*\) };/\1/p' "$work/tune.h") phases):"
avr-size "$work/firmware.elf" | sed 's/^/  /'
