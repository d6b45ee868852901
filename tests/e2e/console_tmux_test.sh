# The console in a real terminal: the screen after start-up, the keys, the way
# out, and a compile error.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/tmux_lib.sh"
export SDL_AUDIODRIVER=dummy

cp "$SRC/examples/demo.mus" "$WORK/demo.mus"
start_pane "SDL_AUDIODRIVER=dummy '$DEZAZUR' demo"
wait_for 'Make your choice' || { finish; exit 1; }

expected_top="╔═ Status Window ═══════════════════╤═════════════╤═══════════╤════════════════╕
║ DEMO.MUS                          │ Begin:    1 │ End:   14 │ Position:    0 │
╟─────────────────┬─────────────┬───┴─────────────┴─┬─────────┴────────────────┤
║ Tick: LINKED    │ Plima: STOP │ Speed: NORMAL     │ TimerTick Watch:"
expect_eq "status window" "$expected_top" "$(screen | sed -n 1,4p | sed '4s/ *\(TimerTick Watch:\).*/ \1/')"
expect_eq "row 5" "╙─────────────────┴─────────────┴───────────────────┴──────────────────────────┘" "$(row 5)"
expect_eq "log" "║ - Opening DEMO.MUS
║ - Pass 1: Building Label Table.
║ - Pass 2: Building Code.
║ * Saving DEMO.PLW
║ - Ready." "$(screen | sed -n 7,11p | sed 's/ *│$//')"
expect_eq "menu" "║ T)ick (toggle)      B)egin (set)        +)speed             S)ave .PAS file  │
║ R)estart            E)nd   (set)        -)speed             Q)uit            │
║ !)Reset                                                                      │" "$(screen | sed -n 19,21p)"
expect_eq "prompt" "$(printf '║ %-77s│' '(Start/Stop Plima with [ENTER])  -  Make your choice :')" "$(row 23)"
expect_eq "cursor" "57 22" "$(tm display -p -t e2e '#{cursor_x} #{cursor_y}')"
# High intensity: the labels are bold or bright, the frame is not.
attrs=$(screen_attrs | sed -n 2p)
case "$attrs" in *$'\e['*Begin:*) ;; *) fail "no attribute before Begin:";; esac

# watch_states: how many different watch frames show in half a second.
watch_states() {
  local i
  for i in $(seq 1 10); do row 4 | grep -o 'Watch: .*│'; sleep 0.05; done | sort -u | wc -l
}
check "the watch stands still while linked" [ "$(watch_states)" -gt 1 ]

# Enter plays: PLAY, and the position moves; the tune's SPEED phase sets FAST.
keys Enter
wait_for 'Plima: PLAY'
wait_for 'Position: +([2-9]|1[0-4]) '
wait_for 'Speed: FAST '

# The speed keys step the name and stop at the ends.
keys +; wait_for 'Speed: HYPERFAST'
keys +; sleep 0.1; wait_for 'Speed: HYPERFAST'
for name in FAST NORMAL SLOW SLOWEST HYPERSLOW HYPERSLOW; do keys -- -; wait_for "Speed: $name"; done

# T unlinks: the watch stands still.
keys t; wait_for 'Tick: UNLINKED'
expect_eq "the watch stands still while unlinked" 1 "$(watch_states)"
keys T; wait_for 'Tick: LINKED'

# B, a value, Enter: the Begin field; a value out of range keeps the editor open.
keys b C-y 2 0 Enter
sleep 0.2
expect_eq "the editor stays open on 20" "Begin: 20   " "$(row 2 | grep -o 'Begin: [^│]*')"
keys C-y 5 Enter
wait_for 'Begin:    5 '
# R restarts at the begin (position 4 until the next phase step).
keys '!' ; wait_for 'Plima: STOP'
keys b C-y 5 Enter; wait_for 'Begin:    5 '
keys r; wait_for 'Position:    4 '
keys '!'; wait_for 'Begin:    1 '
wait_for 'Position:    0 '

# S writes the example program, and again the same file; Del is S too.
keys s
wait_file "$WORK/demo.pas"
first=$(md5sum < "$WORK/demo.pas")
rm "$WORK/demo.pas"
keys S
wait_file "$WORK/demo.pas"
expect_eq "S twice writes the same file" "$first" "$(md5sum < "$WORK/demo.pas" 2>&1)"
rm "$WORK/demo.pas"
keys DC
check "Del does not save" wait_file "$WORK/demo.pas"
check "the export names its source" grep -q "WriteLn('Playing DEMO.MUS.......');" "$WORK/demo.pas"

# Q: the terminal as it was, the block and the reminder below, exit code 0.
keys q
wait_exit
expect_eq "exit code" 0 "$(cat "$WORK/exit.txt")"
check "terminal modes not restored" grep -qw 'icanon' "$WORK/stty.txt"
check "terminal modes not restored" grep -qw 'echo' "$WORK/stty.txt"
final=$(screen)
check "no identification block" grep -q 'The DEZAZUR Plima_List_Compiler, v1.10' <<<"$final"
check "no reminder" grep -q 'Remember: DEZAZUR Team' <<<"$final"
check "the console screen is still shown" ! grep -q 'Status Window' <<<"$final"

# A compile error: its line in the log window and the message on row 23.
printf '4C 4\nJMP :NOWHERE\n' > "$WORK/bad.mus"
start_pane "'$DEZAZUR' bad"
wait_for 'Hit the \[ANYKEY\] to quit'
expect_eq "error line" "║ ! ERROR: Invalid Label :NOWHERE in line 2" "$(row 10 | sed 's/ *│$//')"
expect_eq "row 23" "$(printf '║ %-77s│' "ERRORS in .MUS file. Can't start code. Hit the [ANYKEY] to quit.")" "$(row 23)"
keys x
wait_exit
expect_eq "exit code after a compile error" 0 "$(cat "$WORK/exit.txt")"

report_latency
finish
