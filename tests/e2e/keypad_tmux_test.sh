# The numeric keypad, Alt chords and a resize in the console, in a real
# terminal: the keypad (in the application mode the console turns on) types
# its legends under the terminal types people use, an Alt chord is no
# command, and a resize repaints at once while the tick watch runs.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/tmux_lib.sh"

cp "$SRC/src/compiler/testdata/demo.mus" "$WORK/demo.mus"
status_word() { row 4 | grep -oE "$1"; }

for term in tmux-256color screen xterm-256color; do
  what="TERM=$term"
  rm -f "$WORK/demo.pas"
  start_pane "TERM=$term SDL_AUDIODRIVER=dummy '$DEZAZUR' demo"
  wait_for 'Make your choice' || continue
  # Keypad + and - (stopped: the tune's own SPEED waits for playing).
  keys KP+
  wait_for 'FAST' 5 || true
  keys KP- KP-
  wait_for 'SLOW' 5 || true
  expect_eq "$what: keypad + and -" "SLOW" "$(row 4 | grep -oE 'NORMAL|FAST|SLOW')"
  # Keypad 1, 3 and 4 were q, s and t (or End and PgDn): nothing here.
  keys KP1 KP3 KP4
  keys KPEnter
  wait_for 'PLAY' 5 || true
  expect_eq "$what: keypad Enter plays, keypad 1 3 4 do nothing" "LINKED PLAY" \
    "$(status_word 'LINKED|UNLINKED') $(status_word 'PLAY|STOP')"
  # The keypad's digits in the Begin field.
  keys b C-y KP1 KP2 KPEnter
  sleep 0.3
  expect_eq "$what: keypad digits in the field" "Begin:   12 " "$(row 2 | grep -o 'Begin: [^│]*')"
  # Alt-q, Alt-s, Alt-t and Alt-Enter are no commands.
  keys M-q M-s M-t M-Enter
  sleep 0.3
  expect_eq "$what: Alt chords change nothing" "LINKED PLAY" \
    "$(status_word 'LINKED|UNLINKED') $(status_word 'PLAY|STOP')"
  check "$what: a keypad key or Alt-s wrote the .PAS" ! [ -e "$WORK/demo.pas" ]
  keys q
  wait_exit && expect_eq "$what: q still quits" 0 "$(cat "$WORK/exit.txt")"
done

# A resize repaints at once, with no key, while the tick watch changes the
# screen every tick: shrunk below 80x24 the notice shows, back at 80x25 the
# console does. Ctrl-L repaints too.
start_pane "SDL_AUDIODRIVER=dummy '$DEZAZUR' demo"
if wait_for 'Make your choice'; then
  before=$(screen | sed -n 5,24p)
  tm resize-window -t e2e -x 80 -y 20
  wait_for 'DEZAZUR needs a terminal of at least 80x24 \(now 80x20\)' 5
  tm resize-window -t e2e -x 80 -y 25
  wait_for 'Make your choice' 5
  sleep 0.3
  expect_eq "resize: the console repainted" "$before" "$(screen | sed -n 5,24p)"
  # Ctrl-L draws the whole screen again over what else wrote there.
  printf '\e[12;5Hgarbage written over the log window' >"$(tm display -p -t e2e '#{pane_tty}')"
  sleep 0.3
  check "Ctrl-L: the garbage never showed" grep -q garbage <<<"$(screen)"
  keys C-l
  sleep 0.5
  expect_eq "Ctrl-L: the console repainted" "$before" "$(screen | sed -n 5,24p)"
  keys q
  wait_exit
fi
finish
