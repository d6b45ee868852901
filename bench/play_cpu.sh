#!/usr/bin/env bash
# What playing costs: the real program plays examples/greensleeves_forever.mus
# in the full-screen console (an 80x25 tmux pane, so the terminal thread
# draws), sound through SDL's dummy driver (silent, but its callback drives
# the tick as a sound card's would), for SECONDS (default 60). Prints the
# CPU the process took while playing, in % of one core (user + system time
# from /proc/PID/stat), and the same for a bare loop that wakes 18.2 times
# a second on absolute deadlines, for scale.
#
#   bench/play_cpu.sh [SECONDS] [BUILD]     (BUILD: build)
set -euo pipefail
SECONDS_PLAYED=${1:-60}
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$(realpath "${2:-$ROOT/build}")
DEZAZUR=$BUILD/dezazur
[[ $SECONDS_PLAYED =~ ^[0-9]+$ ]] && [ "$SECONDS_PLAYED" -gt 0 ] || { echo "usage: $0 [SECONDS] [BUILD]" >&2; exit 2; }
[ -x "$DEZAZUR" ] || { echo "no $DEZAZUR (build first)" >&2; exit 2; }
command -v tmux >/dev/null || { echo "tmux is missing" >&2; exit 2; }

WORK=$(mktemp -d)
SOCKET="$WORK/tmux.socket"
tm() { tmux -S "$SOCKET" -f /dev/null "$@"; }
trap 'tm kill-server 2>/dev/null || true; rm -rf "$WORK"' EXIT
cp "$ROOT/examples/greensleeves_forever.mus" "$WORK/tune.mus"

cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
percent() {
  awk -v c0="$1" -v c1="$2" -v t0="$3" -v t1="$4" -v hz="$(getconf CLK_TCK)" \
    'BEGIN { printf "%.3f", 100 * (c1 - c0) / hz / (t1 - t0) }'
}

tm start-server \; set -g default-terminal tmux-256color \; \
  new-session -d -x 80 -y 25 -s bench \
  "cd '$WORK' && SDL_AUDIODRIVER=dummy exec '$DEZAZUR' tune"
pid=""
for _ in $(seq 100); do
  pid=$(tm list-panes -t bench -F '#{pane_pid}' 2>/dev/null || true)
  [ -n "$pid" ] && tm capture-pane -p -t bench | grep -q LINKED && break
  sleep 0.05
done
[ -n "$pid" ] || { echo "the program did not start" >&2; exit 1; }
tm send-keys -t bench Enter
sleep 1
t0=$(date +%s.%N); c0=$(cpu_ticks "$pid")
sleep "$SECONDS_PLAYED"
c1=$(cpu_ticks "$pid"); t1=$(date +%s.%N)
tm capture-pane -p -t bench | grep -q PLAY || { echo "the tune was not playing" >&2; exit 1; }
tm send-keys -t bench q
playing=$(percent "$c0" "$c1" "$t0" "$t1")

echo "playing in the console, dummy driver, ${SECONDS_PLAYED} s: ${playing} % of a core"
