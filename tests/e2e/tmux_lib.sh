# Drives the real program in a tmux pane of 80x25 (or 80x24): keys go in with send-keys,
# the screen comes back with capture-pane. Source after lib.sh.
command -v tmux >/dev/null || { echo "tmux is missing"; exit 1; }
# The server's socket lies in the test's own folder, so it goes with it.
TMUX_SOCKET="$WORK/tmux.socket"
tm() { tmux -S "$TMUX_SOCKET" -f /dev/null "$@"; }
trap 'tm kill-server 2>/dev/null; rm -rf "$WORK"' EXIT
LATENCIES=()

# start_pane COMMAND...: runs the command in a new 80x$PANE_ROWS pane (25
# unless set) in $WORK, under bash -c: a shell without job control, so the
# program's process group is orphaned. When it ends, its exit code goes to
# $WORK/exit.txt and the terminal modes to $WORK/stty.txt, and the pane stays
# for capture.
start_pane() {
  rm -f "$WORK/exit.txt" "$WORK/stty.txt"
  # The pane's command goes through sh -c inside double quotes: $? must reach
  # bash escaped, or sh puts its own 0 there.
  local cmd="cd '$WORK' && $*; echo \\\$? > exit.txt; stty -a > stty.txt; sleep 600"
  new_session -x 80 -y "${PANE_ROWS:-25}" "bash --norc --noprofile -c \"$cmd\""
}

# new_session TMUX_ARGS... COMMAND: a fresh server with the one session e2e;
# tried again when the old server was still on its way out.
new_session() {
  local try
  for try in 1 2 3; do
    tm kill-server 2>/dev/null
    tm start-server \; set -g default-terminal tmux-256color \; \
       new-session -d -s e2e "$@" 2>/dev/null && tm has-session -t e2e 2>/dev/null && return 0
    sleep 0.2
  done
  fail "no tmux session"
  return 1
}

# start_shell_pane COMMAND: an interactive bash (job control on; no line
# editing, so the shell keeps the terminal's normal modes) in a new 80x25
# pane in $WORK, given the command as typed keys. A stopped command lets the
# shell go on, so shell_report writes exit.txt and stty.txt once the program
# has ended.
start_shell_pane() {
  rm -f "$WORK/exit.txt" "$WORK/stty.txt"
  new_session -x 80 -y 25 -c "$WORK" "env PS1='$ ' bash --norc --noprofile --noediting -i"
  tm send-keys -t e2e -l "$*"
  tm send-keys -t e2e Enter
}
shell_report() {
  # The shell's prompt first: keys typed before the shell has the terminal
  # back may be flushed with the program's input.
  local i
  for i in $(seq 1 1000); do
    [ "$(tm capture-pane -p -t e2e | grep -v '^$' | tail -n 1)" = '$' ] && break
    sleep 0.02
  done
  tm send-keys -t e2e -l 'echo $? > exit.txt; stty -a > stty.txt'
  tm send-keys -t e2e Enter
}

screen() { tm capture-pane -p -t e2e; }
screen_attrs() { tm capture-pane -p -e -t e2e; }
row() { screen | sed -n "${1}p"; }
# The screen cell by cell as it looks: each character with its colours and
# modes, whatever escapes tmux chose to say it with. The terminal's own
# colours count as light grey on black, as the console takes them to be.
screen_cells() {
  screen_attrs | perl -CS -ne '
    BEGIN { ($fg, $bg, %m) = (7, 0); }
    chomp; my $out = "";
    for my $part (split /(\e\[[0-9;]*m)/) {
      if ($part =~ /^\e\[([0-9;]*)m$/) {
        my @p = split /;/, $1; @p = (0) unless @p;
        while (@p) {
          my $c = shift @p;
          if ($c == 0) { ($fg, $bg, %m) = (7, 0); }
          elsif ($c == 1 || $c == 2 || $c == 4 || $c == 5 || $c == 7 || $c == 8) { $m{$c} = 1; }
          elsif ($c == 22) { delete @m{1, 2}; } elsif ($c >= 24 && $c <= 28) { delete $m{$c - 20}; }
          elsif ($c >= 30 && $c <= 37) { $fg = $c - 30; } elsif ($c == 39) { $fg = 7; }
          elsif ($c >= 40 && $c <= 47) { $bg = $c - 40; } elsif ($c == 49) { $bg = 0; }
          elsif ($c >= 90 && $c <= 97) { $fg = $c - 82; } elsif ($c >= 100 && $c <= 107) { $bg = $c - 92; }
          elsif ($c == 38 || $c == 48) { my $k = shift @p; my $n = $k == 5 ? shift @p : "rgb" . join(",", splice(@p, 0, 3));
                                         if ($c == 38) { $fg = $n } else { $bg = $n } }
        }
      } else {
        my $modes = join "", sort keys %m;
        $out .= "$_\[$fg/$bg/$modes]" for split //, $part;
      }
    }
    print "$out\n";'
}

# wait_for REGEX [SECONDS]: waits until the screen matches (20 s unless
# given: a loaded machine may be slow to start a pane, and a passing test
# never waits it out); records how long.
wait_for() {
  local deadline=$(( $(date +%s%N) + ${2:-20} * 1000000000 )) start=$(date +%s%N)
  while [ "$(date +%s%N)" -lt "$deadline" ]; do
    if screen | grep -qE -- "$1"; then
      LATENCIES+=($(( ($(date +%s%N) - start) / 1000000 )))
      return 0
    fi
    sleep 0.01
  done
  fail "screen never matched: $1"
  screen
  return 1
}

# keys KEYS...: sends the keys to the pane (tmux send-keys).
keys() { tm send-keys -t e2e "$@"; }

wait_exit() {
  local i
  for i in $(seq 1 1500); do
    [ -s "$WORK/exit.txt" ] && return 0
    sleep 0.02
  done
  fail "the program did not end"
  return 1
}

report_latency() {
  local max=0 l
  for l in "${LATENCIES[@]}"; do [ "$l" -gt "$max" ] && max=$l; done
  echo "key-to-screen latency: ${#LATENCIES[@]} waits, max ${max} ms (includes 10 ms polling)"
}
