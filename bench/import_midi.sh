#!/usr/bin/env bash
# What importing a MIDI file costs a whole process: bench/import_midi.sh DEZAZUR
# Builds MIDI files of about 0.25, 0.5, 1 and 2 MB with csvmidi (four tracks:
# a melody in chords, a bass, a counter-voice and drums, a tempo change every
# bar), then times `dezazur --list --seconds 60` (the import, the voice, the
# fold and the compile of the part that fits) and the full import that is
# refused as too long (it also finds the part that fits), best of five runs,
# with the process's peak memory.
set -euo pipefail
dezazur=$(realpath "${1:?path to dezazur}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
make_midi() {  # make_midi BARS OUT
  awk -v bars="$1" 'BEGIN {
    print "0, 0, Header, 1, 5, 480"
    print "1, 0, Start_track"
    for (b = 0; b < bars; b++) print "1, " b * 1920 ", Tempo, " 400000 + (b % 7) * 20000
    print "1, " bars * 1920 ", End_track"
    srand(23)
    for (t = 2; t <= 5; t++) {
      print t ", 0, Start_track"
      ch = t == 5 ? 9 : t - 2
      for (b = 0; b < bars; b++) {
        for (q = 0; q < 8; q++) {
          at = b * 1920 + q * 240
          n = 48 + int(rand() * 24) + (t == 3 ? -12 : 0)
          print t ", " at ", Note_on_c, " ch ", " n ", 90"
          if (t == 2) print t ", " at ", Note_on_c, " ch ", " n + 4 ", 80"
          print t ", " at + 200 ", Note_off_c, " ch ", " n ", 0"
          if (t == 2) print t ", " at + 200 ", Note_off_c, " ch ", " n + 4 ", 0"
        }
      }
      print t ", " bars * 1920 ", End_track"
    }
    print "0, 0, End_of_file"
  }' | csvmidi - "$2"
}
best() {  # best RUNS CMD...: the least wall time and the peak memory of the runs
  local runs=$1 t0 t1 m ns best_ns=999999999999 best_m=0
  shift
  for _ in $(seq "$runs"); do
    t0=$(date +%s%N)
    /usr/bin/time -o "$work/time" -f '%M' "$@" >/dev/null 2>&1 || true
    t1=$(date +%s%N)
    ns=$((t1 - t0))
    m=$(tail -n 1 "$work/time")
    [ "$ns" -lt "$best_ns" ] && best_ns=$ns
    [ "$m" -gt "$best_m" ] && best_m=$m
  done
  printf '%6.1f ms %7d KB' "$(awk -v t="$best_ns" 'BEGIN { print t / 1e6 }')" "$best_m"
}
printf '%-10s %-26s %-26s\n' "file" "--list --seconds 60" "whole (refused)"
for bars in 750 1500 3000 6000; do
  make_midi "$bars" "tune_$bars.mid"
  size=$(wc -c <"tune_$bars.mid")
  printf '%-10s %-26s %-26s\n' "$((size / 1024)) KB" \
    "$(best 5 "$dezazur" -q --list --seconds 60 "tune_$bars.mid")" \
    "$(best 5 "$dezazur" -q --compile "tune_$bars.mid")"
done
printf '%-10s %-26s\n' "(none)" "$(best 5 "$dezazur" -q --list "$(dirname "$0")/../examples/demo.mus")"
