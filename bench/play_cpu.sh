#!/usr/bin/env bash
# What playing costs: the real program plays examples/greensleeves_forever.mus
# in the full-screen console (an 80x25 tmux pane, so the terminal thread
# draws), for SECONDS (default 60), with SDL_AUDIODRIVER=${DRIVER:-dummy}
# (the dummy plays nothing: the wall-clock tick drives the tune). Prints the
# CPU the process took while playing, in % of one core, from the kernel's
# run-time count of each thread (/proc/PID/task/*/schedstat, in ns), thread
# by thread, and the same for a bare loop that wakes 18.2 times a second on
# absolute deadlines, run beside it: what one wake-up a tick costs on this
# host.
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

# Per thread: "TID NAME NS" lines, and the whole process.
thread_ns() {
  for t in /proc/"$1"/task/*; do
    printf '%s %s %s\n' "${t##*/}" "$(cat "$t/comm")" "$(awk '{print $1}' "$t/schedstat")"
  done
}
process_ns() { awk '{s += $1} END {print s}' /proc/"$1"/task/*/schedstat; }
percent() { awk -v a="$1" -v b="$2" -v s="$3" 'BEGIN { printf "%.3f", 100 * (b - a) / 1e9 / s }'; }
now_s() { date +%s.%N; }

tm start-server \; set -g default-terminal tmux-256color \; \
  new-session -d -x 80 -y 25 -s bench \
  "cd '$WORK' && SDL_AUDIODRIVER='${DRIVER:-dummy}' exec '$DEZAZUR' tune"
pid=""
for _ in $(seq 100); do
  pid=$(tm list-panes -t bench -F '#{pane_pid}' 2>/dev/null || true)
  [ -n "$pid" ] && tm capture-pane -p -t bench | grep -q LINKED && break
  sleep 0.05
done
[ -n "$pid" ] || { echo "the program did not start" >&2; exit 1; }
tm send-keys -t bench Enter
# The bare loop: 18.2 wake-ups a second on absolute deadlines.
perl -MTime::HiRes=clock_gettime,clock_nanosleep,CLOCK_MONOTONIC,TIMER_ABSTIME -e '
  my $t = clock_gettime(CLOCK_MONOTONIC) * 1e9;
  while (1) { $t += 65536 / 1193182 * 1e9; clock_nanosleep(CLOCK_MONOTONIC, $t, TIMER_ABSTIME); }' &
bare=$!
trap 'kill $bare 2>/dev/null; tm kill-server 2>/dev/null || true; rm -rf "$WORK"' EXIT
sleep 1
t0=$(now_s); p0=$(process_ns "$pid"); b0=$(process_ns "$bare"); thread_ns "$pid" >"$WORK/before"
sleep "$SECONDS_PLAYED"
p1=$(process_ns "$pid"); b1=$(process_ns "$bare"); thread_ns "$pid" >"$WORK/after"; t1=$(now_s)
tm capture-pane -p -t bench | grep -q PLAY || { echo "the tune was not playing" >&2; exit 1; }
tm send-keys -t bench q
span=$(awk -v a="$t0" -v b="$t1" 'BEGIN { print b - a }')

echo "playing in the console, SDL_AUDIODRIVER=${DRIVER:-dummy}, ${SECONDS_PLAYED} s: $(percent "$p0" "$p1" "$span") % of a core"
awk -v s="$span" 'NR == FNR { before[$1] = $3; next }
  { printf "  %-16s %.3f %%\n", $2, 100 * ($3 - before[$1]) / 1e9 / s }' "$WORK/before" "$WORK/after"
echo "a bare loop waking 18.2 times a second: $(percent "$b0" "$b1" "$span") % of a core"
