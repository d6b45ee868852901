# The C header of "dezazur --c" and the freestanding tick player of tiny/,
# end to end: the header compiles with -Wall -Wextra -pedantic as C and as
# C++, alone and after plw.h or plima_tick.h; the tick player, built with
# the host's gcc as C99 without the C library's headers, plays each example
# and generated tunes from their headers tick by tick exactly as --trace
# plays them (the divisor of the trace's tone, and the end); the tone()
# example compiles against stand-ins of the microcontroller's calls.
source "$(dirname "$0")/lib.sh"

TINY="$SRC/tiny"
PLW_H="$SRC/src/plw"
PLW_VERSION_H="$(dirname "$DEZAZUR")/include"  # plw.h's plw_version.h, written by the build
WARN=(-Wall -Wextra -pedantic -Werror)
cd "$WORK" || exit 1

# The driver: the header's tune on the tick player, one line a tick:
# tick divisor playing.
cat >drive.c <<'EOF'
#include <stdio.h>
#include <stdlib.h>

#include "plima_tick.h"
#include TUNE_HEADER

int main(int argc, char** argv) {
  struct plima_tick s;
  long t, n = argc > 1 ? atol(argv[1]) : 0;
  plima_tick_start(&s, PHASES, LENGTH);
  for (t = 1; t <= n; ++t) {
    unsigned d = plima_tick_step(&s);
    printf("%ld %u %d\n", t, d, plima_tick_ended(&s) ? 0 : 1);
  }
  return 0;
}
EOF

# The tick player by itself: C99, freestanding, no warning.
checks=$((checks + 1))
if ! out=$(gcc -std=c99 "${WARN[@]}" -ffreestanding -nostdinc -isystem "$(gcc -print-file-name=include)" \
  -c "$TINY/plima_tick.c" -o plima_tick.o 2>&1); then
  fail "plima_tick.c does not compile freestanding without the C library's headers"
  printf '%s\n' "$out" | head -20
fi

# same_as_trace NAME TUNE TICKS: exports the tune, builds the driver on its
# header and compares every tick with the trace.
same_as_trace() {
  local name=$1 tune=$2 ticks=$3 cname
  checks=$((checks + 1))
  if ! "$DEZAZUR" -q --c -o "$name.h" "$tune" 2>"$name.err"; then
    fail "$name: --c failed"; cat "$name.err"; return
  fi
  cname=$(sed -n 's/^enum { \(.*\)_length = .*/\1/p' "$name.h")
  if ! out=$(gcc -std=c99 "${WARN[@]}" -I"$TINY" -DTUNE_HEADER="\"$name.h\"" \
    -DPHASES="${cname}_phases" -DLENGTH="${cname}_length" drive.c "$TINY/plima_tick.c" \
    -o "drive_$name" 2>&1); then
    fail "$name: the header and the tick player do not build as C99"
    printf '%s\n' "$out" | head -20; return
  fi
  "./drive_$name" "$ticks" >"$name.tiny"
  "$DEZAZUR" -q --trace "$ticks" "$tune" |
    awk '{ d = $6 == "off" ? 0 : int(1193182 / $6); print $1, d, $4 }' >"$name.trace"
  if ! cmp -s "$name.trace" "$name.tiny"; then
    fail "$name: the tick player differs from --trace"
    diff "$name.trace" "$name.tiny" | head -5
  fi
}

for f in "$SRC"/examples/*.mus; do
  name=$(basename "$f" .mus)
  same_as_trace "$name" "$f" 25000
done

# Generated tunes: notes of every octave, pauses, nested REPEAT blocks,
# register loops, speed changes, jumps; half of them play for ever.
generate() {
  awk -v seed="$1" 'BEGIN {
    srand(seed); split("C C+ D D+ E F F+ G G+ A B H", notes, " ")
    split("HYPERFAST FAST NORMAL SLOW SLOWEST HYPERSLOW", speeds, " ")
    print ":TOP"; depth = 0; loops = 0
    for (i = 0; i < 40 + int(rand() * 60); i++) {
      r = rand()
      if (r < 0.55) printf "%d%s %d\n", 1 + int(rand() * 6), notes[1 + int(rand() * 12)], 1 + int(rand() * 12)
      else if (r < 0.65) printf "P %d\n", 1 + int(rand() * 6)
      else if (r < 0.72 && depth < 3) { printf "REPEAT %d\n", int(rand() * 3); depth++ }
      else if (r < 0.80 && depth > 0) { print "ENDREP"; depth-- }
      else if (r < 0.85) printf "SPEED %s\n", speeds[1 + int(rand() * 6)]
      else if (r < 0.92 && loops < 4) {
        loops++; reg = "X" loops
        printf "MOV %s %d\n:L%d\n4C %d\n3G %d\nDEC %s\nJNZ %s :L%d\n", reg, 1 + int(rand() * 4), loops,
               1 + int(rand() * 3), 1 + int(rand() * 3), reg, reg, loops
      } else if (r < 0.95) { printf "JMP :S%d\n5E 2\n:S%d\n", i, i }
      else printf "INC X9\n"
    }
    while (depth-- > 0) print "ENDREP"
    print (seed % 2 ? "JMP :TOP" : "ENDPLW")
  }'
}
for seed in $(seq 1 16); do
  generate "$seed" >"gen$seed.mus"
  same_as_trace "gen$seed" "gen$seed.mus" 4000
done

# The header as C and C++, alone and after either header that declares
# PlimaPhase too; the tone() example against stand-ins.
cp "$SRC/examples/demo.mus" my-tune.mus
"$DEZAZUR" -q --c my-tune.mus
expect_eq "--c writes my-tune.h beside the source" "my-tune.h" "$(ls my-tune.h 2>&1)"
for first in "" "#include <plw.h>" "#include \"plima_tick.h\""; do
  printf '%s\n#include "my-tune.h"\nint main(void) { return my_tune_phases[my_tune_length + 1].Note == 1 ? 0 : 1; }\n' \
    "$first" >use.c
  for lang in "gcc -std=c99" "gcc -std=c11" "g++ -x c++ -std=c++11" "g++ -x c++ -std=c++20"; do
    checks=$((checks + 1))
    if ! out=$($lang "${WARN[@]}" -I"$PLW_H" -I"$PLW_VERSION_H" -I"$TINY" use.c -o use 2>&1) || ! ./use; then
      fail "my-tune.h does not build and run with $lang after '${first:-nothing}'"
      printf '%s\n' "$out" | head -10
    fi
  done
done
cp my-tune.h tune.h
sed 's/tune_phases, tune_length/my_tune_phases, my_tune_length/' "$TINY/tone_example.ino" >sketch.cc
cat >arduino.cc <<'EOF'
#include <cstdio>
static unsigned long now_us;
unsigned long micros() { return now_us; }
void pinMode(int, int) {}
static int changes;
void tone(int, unsigned int hz) { std::printf("%lu %u\n", now_us, hz); ++changes; }
void noTone(int) { std::printf("%lu 0\n", now_us); ++changes; }
const int OUTPUT = 1;
#include "sketch.cc"
int main() {
  setup();
  for (now_us = 0; now_us < 30000000; now_us += 100) loop();
  return changes > 0 ? 0 : 1;
}
EOF
checks=$((checks + 1))
if ! out=$(g++ -std=c++17 "${WARN[@]}" -I"$TINY" -I. -c arduino.cc 2>&1 &&
  g++ arduino.o plima_tick.o -o sketch 2>&1); then
  fail "tone_example.ino does not build against stand-ins"
  printf '%s\n' "$out" | head -10
elif ! ./sketch >sketch.txt; then
  fail "tone_example.ino sounds nothing"
else
  # The sketch's tones at the tick times of the trace: every change of tone
  # of the trace, in order, within 100 us (the loop's step) of its tick.
  "$DEZAZUR" -q --trace 546 my-tune.mus |
    awk '{ hz = $6 == "off" ? 0 : $6; if (hz != last) print int(($1 - 1) * 65536e6 / 1193182), hz; last = hz }' >want.txt
  expect_eq "tone_example.ino: its tones are the trace's, on time" "ok" \
    "$(awk 'NR == FNR { t[FNR] = $1; h[FNR] = $2; n = FNR; next }
            FNR <= n { if ($2 != h[FNR] || $1 < t[FNR] || $1 > t[FNR] + 100) { print "change " FNR ": " $0 " want " t[FNR] " " h[FNR]; bad = 1; exit } }
            END { if (!bad) print "ok" }' want.txt sketch.txt)"
fi
finish
