#!/usr/bin/env bash
# What a tick of the unit PLW for DOS costs on a slow PC: TRACE.EXE
# (dos/tests/trace.pas) runs the unit's tick handler on its virtual clock in
# DOSBox at a fixed number of instructions a millisecond (300: about an 8088
# at 4.77 MHz), for each tune the ticks given; DOSBox keeps such a run in
# step with real time, so the run's time less that of a one-note tune for
# the same ticks is the handlers' time. Prints the milliseconds a tick, on
# average, of each tune; a tick of the timer is 54.9 ms.
#   bench/dos_tick_cost.sh BUILD_DIR [CYCLES [TICKS]]
# BUILD_DIR holds dezazur and the DOS toolchain (make dos).
source "$(dirname "$0")/../dos/tests/lib.sh" "${1:?build folder}" "$(dirname "$0")/.."
CYCLES=${2:-300}
TICKS=${3:-40}
need dosbox dosbox
need_toolchain
dir=$WORK/dos
mkdir -p "$dir"
cp "$SRC/dos/tests/trace.pas" "$dir/"
dos_pc "$DOS/units" "$dir/trace.pas" || finish
printf '4C 64\nENDPLW\n' >"$WORK/one_note.mus"
run() {  # run PLW: the run's milliseconds
  local started
  dosbox_conf "$dir" "[cpu]\ncore=normal\ncycles=fixed $CYCLES\n[mixer]\nnosound=true\n[speaker]\npcspeaker=false\n" \
    "TRACE.EXE $1 $TICKS OUT.TXT"
  started=$(date +%s%N)
  dosbox_headless "$dir" 300 || fail "DOSBox did not end within 300 s"
  echo $((($(date +%s%N) - started) / 1000000))
}
"$DEZAZUR" -q --compile -o "$dir/BASE.PLW" "$WORK/one_note.mus" || finish
base=$(run BASE.PLW)
for mus in "$SRC/dos/tests/tunes/countdown.mus" "$SRC/dos/tests/tunes/endless_jnz.mus" "$SRC/examples/demo.mus"; do
  "$DEZAZUR" -q --compile -o "$dir/TUNE.PLW" "$mus" || finish
  ms=$(run TUNE.PLW)
  awk -v n="$(basename "$mus")" -v t="$ms" -v b="$base" -v k="$TICKS" -v c="$CYCLES" \
    'BEGIN { printf "%-20s cycles=fixed %s: %.1f ms a tick (%d ticks)\n", n, c, (t - b) / k, k }'
done
finish
