#!/usr/bin/env bash
# How near a render comes to the floor of writing its bytes: an hour of
# greensleeves_forever.mus at 48 kHz (345.6 MB of WAV), each run paired with
# dd writing as many bytes the same way, the two in turn:
#
#   - to /dev/null (--render - --format wav >/dev/null) beside dd copying
#     as many bytes from /dev/zero to /dev/null, in pieces of 1 MiB;
#   - to a file (--render out.wav: a temporary file, fsync, the rename)
#     beside dd copying the render's own bytes to a file with conv=fsync.
#
#   bash bench/render_floor.sh [DEZAZUR] [PAIRS]
#
# DEZAZUR defaults to build/dezazur, PAIRS to 9. Prints each side's median
# wall time and the ratio render / dd: its median and range over the pairs
# (a pair's ratio holds when the machine's speed drifts between pairs). The
# files go to a fresh folder under $TMPDIR (default /tmp): the file pairs
# measure that folder's file system.
set -euo pipefail
DEZAZUR=$(realpath "${1:-build/dezazur}")
PAIRS=${2:-9}
SRC=$(cd "$(dirname "$0")/.." && pwd)
RATE=48000
LENGTH_S=3600
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
cd "$WORK"
cp "$SRC/examples/greensleeves_forever.mus" tune.mus
"$DEZAZUR" -q --compile tune.mus >/dev/null
"$DEZAZUR" -q --render render.wav --seconds "$LENGTH_S" --rate "$RATE" tune.mus
BYTES=$(stat -c %s render.wav)

now_ns() { date +%s%N; }
# wall_ns COMMAND...: one run's wall time in nanoseconds.
wall_ns() {
  local t0 t1
  t0=$(now_ns)
  "$@"
  t1=$(now_ns)
  echo $((t1 - t0))
}
# pairs NAME A_FUNCTION B_FUNCTION: PAIRS runs of each in turn after one of
# each not counted; prints the medians and the ratio's median and range.
pairs() {
  local name=$1 a=$2 b=$3 i ta tb
  "$a" >/dev/null
  "$b" >/dev/null
  : >pairs.txt
  for ((i = 0; i < PAIRS; i++)); do
    ta=$(wall_ns "$a")
    tb=$(wall_ns "$b")
    echo "$ta $tb" >>pairs.txt
  done
  sort -n -k1 pairs.txt | awk '{ a[NR] = $1 } END { printf "%s", a[int((NR + 1) / 2)] }' >a.med
  sort -n -k2 pairs.txt | awk '{ b[NR] = $2 } END { printf "%s", b[int((NR + 1) / 2)] }' >b.med
  awk '{ print $1 / $2 }' pairs.txt | sort -g | awk -v name="$name" -v a="$(cat a.med)" \
    -v b="$(cat b.med)" -v n="$PAIRS" '{ r[NR] = $1 } END {
      printf "%s, %d pairs:\n", name, n
      printf "  render %8.4f s   dd %8.4f s   (medians)\n", a / 1e9, b / 1e9
      printf "  render / dd  median %.2f  range %.2f-%.2f\n", r[int((NR + 1) / 2)], r[1], r[NR]
    }'
}

render_null() { "$DEZAZUR" -q --render - --format wav --seconds "$LENGTH_S" --rate "$RATE" tune.mus >/dev/null; }
dd_null() { dd if=/dev/zero of=/dev/null bs=1M count="$BYTES" iflag=count_bytes status=none; }
render_file() { "$DEZAZUR" -q --render out.wav --seconds "$LENGTH_S" --rate "$RATE" tune.mus; }
dd_file() { dd if=render.wav of=copy.wav bs=1M conv=fsync status=none; }

echo "an hour at $RATE Hz: $BYTES bytes of WAV"
pairs "to /dev/null" render_null dd_null
pairs "to a file (fsync)" render_file dd_file
cmp -s render.wav out.wav || { echo "the file render differs from the first"; exit 1; }
