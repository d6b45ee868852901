#!/usr/bin/env bash
# How fast a tune renders to a file, beside SoX writing a plain square wave
# of the same length and rate in the same run, and how much memory a render
# takes for 60 s and for 600 s (it must not grow: the samples are streamed).
#
#   bash bench/render_vs_sox.sh [DEZAZUR] [RUNS]
#
# DEZAZUR defaults to build/dezazur, RUNS (the best of which counts) to 5.
# Needs SoX (Debian: apt-get install sox) and GNU time (/usr/bin/time, Debian
# package "time") for the peak memory. The files go to a fresh folder under
# $TMPDIR (default /tmp); the render's time includes its fsync before the
# rename, which SoX does not do.
set -euo pipefail
DEZAZUR=$(realpath "${1:-build/dezazur}")
RUNS=${2:-5}
RATE=48000
LENGTH_S=180
command -v sox >/dev/null || { echo "sox is not installed (apt-get install sox)"; exit 1; }
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
cd "$WORK"

# A tune that plays for ever, over the six octaves, with rests and a speed
# change: one statement a line, its notes 1 to 4 units long.
{
  echo "; the render bench's tune"
  echo ":TOP"
  echo "SPEED HYPERFAST"
  i=0
  for octave in 1 2 3 4 5 6; do
    for note in C D E F G A H; do echo "$octave$note $((i++ * 7 % 4 + 1))"; done
    echo "P 2"
  done
  echo "SPEED FAST"
  for octave in 6 5 4 3 2 1; do
    for note in H A G F E D C; do echo "$octave$note $((i++ * 5 % 4 + 1))"; done
  done
  echo "JMP :TOP"
} >bench.mus
"$DEZAZUR" --compile bench.mus >/dev/null

now_ns() { date +%s%N; }

# best_of COMMAND...: the shortest wall time of RUNS runs, in seconds.
best_of() {
  local best="" t0 t1 t
  for _ in $(seq "$RUNS"); do
    t0=$(now_ns)
    "$@" >/dev/null 2>&1
    t1=$(now_ns)
    t=$((t1 - t0))
    if [ -z "$best" ] || [ "$t" -lt "$best" ]; then best=$t; fi
  done
  awk -v ns="$best" 'BEGIN { printf "%.4f", ns / 1e9 }'
}

# peak_rss_kb COMMAND...: the peak resident memory of one run.
peak_rss_kb() {
  if [ -x /usr/bin/time ]; then
    /usr/bin/time -f %M -o rss.txt "$@" >/dev/null 2>&1
    cat rss.txt
  else
    echo "n/a (no /usr/bin/time)"
  fi
}

render_s=$(best_of "$DEZAZUR" --render render.wav --seconds "$LENGTH_S" --rate "$RATE" bench.mus)
sox_s=$(best_of sox -n -r "$RATE" -b 16 sox.wav synth "$LENGTH_S" square 440)
frames=$(soxi -s render.wav)
expect=$((LENGTH_S * RATE))
[ "$frames" -eq "$expect" ] || { echo "the render has $frames samples, not $expect"; exit 1; }

echo "render of ${LENGTH_S} s at $RATE Hz to a 16-bit WAV, best of $RUNS:"
awk -v r="$render_s" -v s="$sox_s" -v len="$LENGTH_S" 'BEGIN {
  printf "  dezazur --render     %8.4f s  %7.0fx real time\n", r, len / r
  printf "  sox synth square     %8.4f s  %7.0fx real time\n", s, len / s
  printf "  dezazur / sox time   %8.2f     (at most 1: as fast as SoX or faster)\n", r / s
  printf "  goal: at least 1000x real time (%.3f s), and not slower than SoX\n", len / 1000
}'
echo "the same render to the other formats (no goal):"
for ext in flac ogg; do
  t=$(best_of "$DEZAZUR" --render "render.$ext" --seconds "$LENGTH_S" --rate "$RATE" bench.mus)
  awk -v r="$t" -v len="$LENGTH_S" -v ext="$ext" \
    'BEGIN { printf "  .%-19s %8.4f s  %7.0fx real time\n", ext, r, len / r }'
done
echo "peak resident memory of one render:"
for seconds in 60 600; do
  printf "  --seconds %-4s       %s KB\n" "$seconds" \
    "$(peak_rss_kb "$DEZAZUR" --render rss.wav --seconds "$seconds" --rate "$RATE" bench.mus)"
done
echo "  sox, 180 s           $(peak_rss_kb sox -n -r "$RATE" -b 16 sox.wav synth "$LENGTH_S" square 440) KB"
