#!/usr/bin/env bash
# Prints one line per output of every batch mode on the examples and the
# test fixtures: the mode, the input and the SHA-256 of what it wrote (the
# file, standard output and standard error, and the exit code). Two builds
# that print the same lines write the same bytes; a change meant to keep the
# outputs (a restructuring, a faster path) is checked by a diff of the two
# listings:
#   tools/output_identity.sh build/dezazur > before.txt   (on the old build)
#   tools/output_identity.sh build/dezazur > after.txt    (on the new one)
#   diff before.txt after.txt
set -euo pipefail
prog=$(realpath "$1")
src=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
inputs=()
for f in "$src"/examples/*.mus "$src"/src/compiler/testdata/*.mus "$src"/fuzz/seeds/midi/*.mid \
  "$src"/fuzz/seeds/rtttl/*.rtttl "$src"/fuzz/seeds/play/*; do
  inputs+=("$f")
done
sum() { if [ -e "$1" ]; then sha256sum <"$1" | cut -c1-16; else echo none; fi; }
# run NAME ARGS...: the run in a fresh folder holding the input as in.EXT.
run() {
  local label=$1 input=$2
  shift 2
  rm -rf run && mkdir run && cd run
  local base
  base=$(basename "$input")
  cp "$input" "$base"
  local code=0
  "$prog" "$@" "$base" >stdout 2>stderr || code=$?
  local files=""
  for o in *; do
    case "$o" in stdout | stderr | "$base") ;; *) files+=" $o=$(sum "$o")" ;; esac
  done
  echo "$label $base code=$code out=$(sum stdout) err=$(sum stderr)$files"
  cd ..
}
# The render's formats, as the program's help lists them for --format.
formats=$("$prog" --help | sed -n '/^  --format /,/^  -/p' | sed '$d' | tr '\n' ' ' |
  sed 's/.*--render -://; s/,/ /g; s/ or / /g')
for f in "${inputs[@]}"; do
  run compile "$f" --compile
  run compile-o "$f" --compile -o out.plw
  run map "$f" --compile --map
  run pas "$f" --pas
  run c "$f" --c
  run list "$f" --list
  run trace "$f" --trace 2000
  run trace-range "$f" --trace 300 --begin 2 --end 5 --once
  run werror "$f" --compile -Werror
  run quiet "$f" --compile -q
  for fmt in $formats; do
    run "render-$fmt" "$f" --render "out.$fmt" --seconds 30
  done
  for rate in 8000 44100 96000; do
    run "render-wav-$rate" "$f" --render out.wav --rate "$rate" --seconds 30
  done
  run render-loop "$f" --render out.wav --loop --seconds 60
  run render-flac-loop "$f" --render out.flac --loop --seconds 60
  run render-range "$f" --render out.wav --begin 3 --end 9 --once
done
for f in "$src"/fuzz/seeds/midi/*.mid; do
  run midi-ch "$f" --list --channel 1
  run midi-track "$f" --list --track 1
  run midi-lowest "$f" --list --voice lowest
  run midi-transpose "$f" --list --transpose -12
  run midi-seconds "$f" --list --seconds 5
done
