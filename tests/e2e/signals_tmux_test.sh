# Signals and the terminal, in a real terminal: SIGTERM, SIGHUP, SIGINT and
# Ctrl-C end a playing program in order, with the terminal in its normal modes,
# the speaker silent, the process gone and nothing on the screen but the
# identification block and the reminder; SIGTSTP and Ctrl-Z stop it under a
# job-control shell and change nothing without one; SIGQUIT and the other
# ending signals restore the terminal and silence the speaker first.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/tmux_lib.sh"

cp "$SRC/examples/greensleeves_forever.mus" "$WORK/tune.mus"
AUDIO="$WORK/audio.raw"
# The disk driver writes what the device renders: 48000 Hz mono S16, so
# 100 ms are 9600 bytes.
RUN="SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE='$AUDIO' '$DEZAZUR' tune"

# What the pane must show after the end, and nothing else: the rows the
# program prints at its end, as a run without a terminal prints them.
: >"$WORK/empty.mus"
block=$(cd "$WORK" && SDL_AUDIODRIVER=dummy "$DEZAZUR" empty </dev/null |
  sed -n '/^The DEZAZUR Plima_List_Compiler, v/,$p')
case "$block" in *'The DEZAZUR Plima_List_Compiler, v1.10'*'Remember: DEZAZUR Team'*) ;;
  *) fail "no identification block from the headless run"; finish; exit 1;; esac

# The program below the pane's shell, under any wrappers between them.
program_pid() {
  local p c
  p=$(tm display -p -t e2e '#{pane_pid}')
  while c=$(pgrep -P "$p" | head -n 1) && [ -n "$c" ]; do
    p=$c
    [ "$(cat "/proc/$p/comm" 2>/dev/null)" = dezazur ] && break
  done
  [ "$(cat "/proc/$p/comm" 2>/dev/null)" = dezazur ] && echo "$p"
}
pane_tty() { tm display -p -t e2e '#{pane_tty}'; }
# The screen without its trailing empty rows.
screen_text() { screen | sed -e :a -e '/^\n*$/{$d;N;ba' -e '}'; }
# normal_modes WHAT STTY_OUTPUT: echo and icanon on, as a shell wants them.
normal_modes() { check "$1: the terminal is not in its normal modes" modes_normal "$2"; }
# modes_normal STTY_OUTPUT: icanon and echo on; else shows the two as they are.
modes_normal() {
  grep -qE '(^| )icanon( |$)' <<<"$1" && grep -qE '(^| )echo( |$)' <<<"$1" && return 0
  grep -oE '(^| )-?(icanon|echo)( |$)' <<<"$1" | tr -d '\n'
  echo
  return 1
}
# silent_tail WHAT BYTES: the last BYTES of the sound are all zero, and the
# sound before them was not (the tune was heard).
silent_tail() {
  local size why=""
  size=$(stat -c %s "$AUDIO" 2>/dev/null || echo 0)
  if [ "$size" -le "$2" ]; then
    why="only $size bytes of sound"
  elif [ "$(tail -c "$2" "$AUDIO" | tr -d '\000' | wc -c)" -ne 0 ]; then
    why="the sound does not end in $2 bytes of silence"
  elif [ "$(head -c $((size - $2)) "$AUDIO" | tr -d '\000' | wc -c)" -eq 0 ]; then
    why="no tone in the sound at all"
  fi
  check "$1: $why" [ -z "$why" ]
}

# play [START]: a new pane (start_pane unless START names another way), the
# tune playing for half a second; sets $pid.
play() {
  rm -f "$AUDIO"
  "${1:-start_pane}" "$RUN"
  wait_for 'Make your choice' || return 1
  keys Enter
  wait_for 'Plima: PLAY' || return 1
  sleep 0.5
  pid=$(program_pid)
  [ -n "$pid" ] || { fail "no program process in the pane"; return 1; }
}

# Each way to end the program: the signal, or the keys that send it.
ends=(
  "SIGTERM|kill -s TERM"
  "SIGHUP|kill -s HUP"
  "SIGINT|kill -s INT"
  "Ctrl-C|keys C-c"
)
for row in "${ends[@]}"; do
  what=${row%%|*} how=${row#*|}
  play || continue
  case "$how" in kill*) $how "$pid" ;; *) $how ;; esac
  wait_exit || continue
  expect_eq "$what: exit code (the orderly end, as Q)" 0 "$(cat "$WORK/exit.txt")"
  normal_modes "$what" "$(cat "$WORK/stty.txt")"
  silent_tail "$what" 9600
  check "$what: the process (and its tick thread) is still there" ! kill -0 "$pid" 2>/dev/null
  expect_eq "$what: the screen after the end" "$block" "$(screen_text)"
done

# state PID: the process state letter (T while stopped).
state() { awk '{print $3}' "/proc/$1/stat" 2>/dev/null; }
wait_stopped() {
  local i
  for i in $(seq 1 1000); do
    [ "$(state "$1")" = T ] && return 0
    sleep 0.02
  done
  fail "$2: the process did not stop"
  return 1
}

# Under an interactive shell (job control): SIGTSTP and Ctrl-Z stop the run
# with the terminal given back and the sound standing still in silence, and
# `fg` brings the full screen back to a program that goes on playing and
# still answers its keys.
# Under a wrapper (`make run`, `sh -c`, a script) the whole job stops, the
# wrapper with it, as the terminal's own Ctrl-Z stops it: the shell sees the
# job stopped and `fg` continues it.
stops=(
  "SIGTSTP|kill -s TSTP"
  "Ctrl-Z|keys C-z"
)
wrapped_stops=("Ctrl-Z under sh -c|keys C-z")
plain_run=$RUN
for row in "${stops[@]}" "${wrapped_stops[@]}"; do
  what=${row%%|*} how=${row#*|}
  RUN=$plain_run
  case "$what" in *'under sh -c'*) RUN="sh -c \"$plain_run; true\"" ;; esac
  play start_shell_pane || continue
  case "$how" in kill*) $how "$pid" ;; *) $how ;; esac
  wait_stopped "$pid" "$what" || continue
  if [ "$RUN" != "$plain_run" ]; then
    wait_stopped "$(ps -o ppid= -p "$pid" | tr -d ' ')" "$what: the wrapper" || continue
  fi
  normal_modes "$what: while stopped" "$(stty -a -F "$(pane_tty)")"
  check "$what: the full screen still shows while stopped" ! grep -q 'Status Window' <<<"$(screen)"
  wait_for 'Stopped' || continue
  size=$(stat -c %s "$AUDIO")
  sleep 1
  expect_eq "$what: the sound stands still while stopped" "$size" "$(stat -c %s "$AUDIO")"
  # The disk driver writes each buffer after the next one is rendered, so a
  # stopped process shows a little less of the silence than the device got.
  silent_tail "$what: while stopped" 4800

  keys -l fg; keys Enter
  wait_for 'Status Window' || continue
  wait_for 'Plima: PLAY'
  sleep 0.3
  check "$what: the sound does not go on after fg" [ "$(stat -c %s "$AUDIO")" -gt "$size" ]
  keys q
  wait_for 'Remember: DEZAZUR Team' || continue
  shell_report
  wait_exit || continue
  expect_eq "$what: exit code after q" 0 "$(cat "$WORK/exit.txt")"
  normal_modes "$what: after q" "$(cat "$WORK/stty.txt")"
  silent_tail "$what: after q" 9600
done

RUN=$plain_run

# In an orphaned process group (the pane's own bash -c: no job control),
# nothing could continue a stopped run: Ctrl-Z and SIGTSTP change nothing,
# the tune plays on and q quits.
for row in "${stops[@]}"; do
  what="${row%%|*} without job control" how=${row#*|}
  play || continue
  case "$how" in kill*) $how "$pid" ;; *) $how ;; esac
  sleep 0.5
  stopped=$(state "$pid")
  check "$what: stopped for good" [ "$stopped" != T ]
  [ "$stopped" = T ] && kill -s CONT "$pid"
  size=$(stat -c %s "$AUDIO")
  sleep 0.3
  check "$what: the sound stands still" [ "$(stat -c %s "$AUDIO")" -gt "$size" ]
  expect_eq "$what: still playing" "1" "$(screen | grep -c 'Plima: PLAY')"
  keys q
  wait_exit || continue
  expect_eq "$what: exit code after q" 0 "$(cat "$WORK/exit.txt")"
  normal_modes "$what: after q" "$(cat "$WORK/stty.txt")"
  expect_eq "$what: the screen after the end" "$block" "$(screen_text)"
done

# The signals that end a process by their default action (SIGQUIT with its
# core dump): the terminal restored and the speaker silenced first, then
# the process ends as the signal ends it.
dies=(
  "SIGQUIT|QUIT|131"
  "SIGUSR1|USR1|138"
  "SIGALRM|ALRM|142"
)
plain_run=$RUN
RUN="ulimit -c 0; $plain_run"  # no core file: the exit code tells the dump
for row in "${dies[@]}"; do
  IFS='|' read -r what sig code <<<"$row"
  play || continue
  kill -s "$sig" "$pid"
  wait_exit || continue
  expect_eq "$what: exit code (the signal's own)" "$code" "$(cat "$WORK/exit.txt")"
  normal_modes "$what" "$(cat "$WORK/stty.txt")"
  silent_tail "$what" 9600
  check "$what: the process is still there" ! kill -0 "$pid" 2>/dev/null
  check "$what: the full screen still shows" ! grep -q 'Status Window' <<<"$(screen)"
done
RUN=$plain_run

# A signal while the foreground cannot answer it (a compile of a long
# source, sparse, so it takes no disk): after the grace of 3 s the host
# leaves on its own with 128 + 15, the terminal given back, nothing printed.
truncate -s 16G "$WORK/long.mus"
start_pane "SDL_AUDIODRIVER=dummy '$DEZAZUR' long"
if wait_for 'Pass 1: Building Label Table'; then
  pid=$(program_pid)
  sent=$(date +%s%N)
  kill -s TERM "$pid"
  if wait_exit; then
    waited_ms=$((($(date +%s%N) - sent) / 1000000))
    expect_eq "busy foreground: exit code" 143 "$(cat "$WORK/exit.txt")"
    check "busy foreground: the end came after $waited_ms ms, not after the 3 s grace" \
      test "$waited_ms" -ge 2900 -a "$waited_ms" -le 6000
    normal_modes "busy foreground" "$(cat "$WORK/stty.txt")"
    expect_eq "busy foreground: the screen after the end" "" "$(screen_text)"
  fi
fi

# Ctrl-C typed while the foreground cannot answer it: the raw terminal gives
# it as a key, which ends the run as SIGINT does (128 + 2 after the grace).
start_pane "SDL_AUDIODRIVER=dummy '$DEZAZUR' long"
if wait_for 'Pass 1: Building Label Table'; then
  sent=$(date +%s%N)
  keys C-c
  if wait_exit; then
    waited_ms=$((($(date +%s%N) - sent) / 1000000))
    expect_eq "Ctrl-C key, busy foreground: exit code" 130 "$(cat "$WORK/exit.txt")"
    check "Ctrl-C key, busy foreground: the end came after $waited_ms ms, not within the 3 s grace" \
      [ "$waited_ms" -le 6000 ]
    normal_modes "Ctrl-C key, busy foreground" "$(cat "$WORK/stty.txt")"
  fi
fi
rm -f "$WORK/long.mus"

finish
