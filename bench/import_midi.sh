#!/usr/bin/env bash
# What importing a MIDI file costs a whole process, pair by pair against a
# bare C program that reads the file (bench/startup_reader.c) and against
# Debian's midicsv, which reads the whole file into text:
#   bench/import_midi.sh DEZAZUR [RUNS]     (RUNS: pairs a row, default 100)
# Builds MIDI files of about 0.1, 1, 2 and 8 MB with csvmidi (four tracks: a
# melody in chords, a bass, a counter-voice and drums, a tempo change every
# bar), then prints for each the medians of both wall times and of the ratios
# of each pair (bench/startup_pairs.c): `dezazur --list --seconds 60` (the
# import of the first minute, the voice, the fold and the compile of it)
# against the reader and against midicsv, and the whole import, which is
# refused as too long (it also finds the part that fits), against midicsv.
# Every program runs from a copy as installed (bench/startup.sh says why).
set -euo pipefail
dezazur=$(realpath "${1:?path to dezazur}")
runs=${2:-100}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
for c in pairs reader; do
  cc -O2 -o "$c.built" "$here/startup_$c.c"
  install -m 755 "$c.built" "$c"
done
install -m 755 "$dezazur" dezazur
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
row() {  # row WHAT A... -- B...
  local what=$1
  shift
  printf '%-52s %s\n' "$what" "$(./pairs "$runs" -- "$@")"
}
printf '%-52s %s\n' "run (A against B)" "A median  B median  A/B median"
for bars in 280 2900 5800 23000; do
  make_midi "$bars" "tune_$bars.mid"
  size=$(($(wc -c <"tune_$bars.mid") / 1024))
  row "$size KB: --list --seconds 60  /  reader" \
    ./dezazur -q --list --seconds 60 "tune_$bars.mid" -- ./reader "tune_$bars.mid"
  row "$size KB: --list --seconds 60  /  midicsv" \
    ./dezazur -q --list --seconds 60 "tune_$bars.mid" -- midicsv "tune_$bars.mid"
  row "$size KB: --list (whole, refused)  /  midicsv" \
    ./dezazur -q --list "tune_$bars.mid" -- midicsv "tune_$bars.mid"
done
