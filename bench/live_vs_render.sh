#!/usr/bin/env bash
# The live sound against the render, tone by tone: examples/
# greensleeves_forever.mus (a tune without an end) plays for MINUTES
# (default 10) in the real program, headless, its keys from a pipe (Enter
# first, Q at the end), through SDL's disk driver, which records the stream
# it plays (SDL_AUDIODRIVER=disk, SDL_DISKAUDIOFILE). The recording is split
# into tones and compared with `--render` of the same tune (bench/
# tests/tools/tone_compare.cc): every tone's length within 3 ms, no tone lost or added,
# and the drift of the tones' starts. LOAD "loaded" runs one busy loop per
# core for the whole run; "quiet" (the default) nothing.
#
#   bench/live_vs_render.sh [MINUTES] [quiet|loaded] [BUILD]     (BUILD: build)
#
# Also prints the CPU the program took while playing, in % of one core
# (user + system time over the run, from /proc/PID/stat); the disk driver's
# own file writes are in it.
set -euo pipefail
MINUTES=${1:-10}
LOAD=${2:-quiet}
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$(realpath "${3:-$ROOT/build}")
DEZAZUR=$BUILD/dezazur
COMPARE=$BUILD/tone_compare
[[ $MINUTES =~ ^[0-9]+$ ]] && [ "$MINUTES" -gt 0 ] || { echo "usage: $0 [MINUTES] [quiet|loaded] [BUILD]" >&2; exit 2; }
[[ $LOAD == quiet || $LOAD == loaded ]] || { echo "usage: $0 [MINUTES] [quiet|loaded] [BUILD]" >&2; exit 2; }
[ -x "$DEZAZUR" ] && [ -x "$COMPARE" ] || { echo "no $DEZAZUR or $COMPARE (build first)" >&2; exit 2; }

WORK=$(mktemp -d)
load_pids=()
stop_load() {
  local p
  for p in "${load_pids[@]}"; do kill "$p" 2>/dev/null || true; done
  load_pids=()
}
trap 'stop_load; rm -rf "$WORK"' EXIT
cp "$ROOT/examples/greensleeves_forever.mus" "$WORK/tune.mus"
cd "$WORK"

"$DEZAZUR" --render render.wav --seconds $((MINUTES * 60 + 60)) tune.mus 2>/dev/null
if [ "$LOAD" = loaded ]; then
  for _ in $(seq "$(nproc)"); do
    bash -c 'while :; do :; done' &
    load_pids+=($!)
  done
fi

# The process's CPU time in clock ticks (utime + stime).
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

mkfifo keys
SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=live.raw "$DEZAZUR" tune <keys >out.txt 2>err.txt &
dz=$!
exec 3>keys
printf '\r' >&3  # Enter: play
t0=$(date +%s.%N)
c0=$(cpu_ticks "$dz")
sleep $((MINUTES * 60))
c1=$(cpu_ticks "$dz")
t1=$(date +%s.%N)
printf 'Q' >&3
exec 3>&-
wait "$dz" || { echo "the program failed: $(cat err.txt)" >&2; exit 1; }
stop_load

echo "live against render: $MINUTES min of greensleeves_forever.mus, $LOAD ($(nproc) cores)"
status=0
"$COMPARE" live.raw render.wav || status=1
awk -v c0="$c0" -v c1="$c1" -v t0="$t0" -v t1="$t1" -v hz="$(getconf CLK_TCK)" \
  'BEGIN { printf "cpu while playing: %.3f %% of a core\n", 100 * (c1 - c0) / hz / (t1 - t0) }'
exit $status
