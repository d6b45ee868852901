# The recompile on save in a real terminal: a tune saved in place and one
# saved by writing a new file and renaming it over the old both replace the
# playing tune (the new log, the phase count on row 25, the range's end);
# a broken save shows its error and keeps the old tune playing; a first
# compile that fails waits for a good save. And the console's play range
# from a label and a line.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/tmux_lib.sh"
export SDL_AUDIODRIVER=dummy

# A tune that plays for ever (no ENDPLW), so it is still playing when saved.
tune() { # tune N: N notes in a loop
  echo '; watched'
  echo ':TOP'
  for i in $(seq "$1"); do echo '4C 8'; done
  echo 'JMP :TOP'
}
tune 5 >"$WORK/loop.mus"
start_pane "'$DEZAZUR' --watch loop"
wait_for 'Make your choice' || { finish; exit 1; }
expect_eq "row 18 at start" "Watch: compile 1 ok, 6 phases" "$(row 18 | grep -o 'Watch: [^│]*' | sed 's/ *$//')"
keys Enter
wait_for 'Plima: PLAY'

# Saved in place: the new log, the new count, the whole range follows it.
tune 9 >"$WORK/loop.mus"
wait_for 'Watch: compile 2 ok, 10 phases' 15
wait_for 'End:   10 '
expect_eq "the new log" "║ - Opening LOOP.MUS
║ - Pass 1: Building Label Table.
║ - Pass 2: Building Code.
║ * Saving LOOP.PLW
║ - Ready.
║" "$(screen | sed -n 7,12p | sed 's/ *│$//')"
expect_eq "the new .PLW" $((19 + 4 * 10)) "$(stat -c %s "$WORK/loop.plw")"
expect_eq "still playing" "Plima: PLAY" "$(row 4 | grep -o 'Plima: [A-Z]*')"

# Written beside and renamed over, as many editors save.
tune 3 >"$WORK/.loop.mus.new"
mv "$WORK/.loop.mus.new" "$WORK/loop.mus"
wait_for 'Watch: compile 3 ok, 4 phases' 15
wait_for 'End:    4 '
expect_eq "the .PLW after the rename" $((19 + 4 * 4)) "$(stat -c %s "$WORK/loop.plw")"

# A broken save: its error in the log, the old tune plays on.
{ tune 3; echo 'JMP :NOWHERE'; } >"$WORK/loop.mus"
wait_for 'Watch: compile 4 failed, old tune on' 15
expect_eq "the error in the log" "║ ! ERROR: Invalid Label :NOWHERE in line 7" "$(row 10 | sed 's/ *│$//')"
expect_eq "the range of the old tune" "End:    4" "$(row 2 | grep -o 'End: *[0-9]*')"
expect_eq "the .PLW of the old tune" $((19 + 4 * 4)) "$(stat -c %s "$WORK/loop.plw")"
moving=0
first=$(row 2 | grep -o 'Position: *[0-9]*')
for i in $(seq 1 500); do
  [ "$(row 2 | grep -o 'Position: *[0-9]*')" != "$first" ] && { moving=1; break; }
  sleep 0.02
done
expect_eq "the old tune plays on" 1 "$moving"
expect_eq "still playing after the broken save" "Plima: PLAY" "$(row 4 | grep -o 'Plima: [A-Z]*')"

# Mended again: the keys still work and Q ends the run.
tune 2 >"$WORK/loop.mus"
wait_for 'Watch: compile 5 ok, 3 phases' 15
keys q
wait_exit
expect_eq "exit code" 0 "$(cat "$WORK/exit.txt")"
check "terminal modes not restored" grep -qw 'icanon' "$WORK/stty.txt"

# A first compile that fails waits for a good save, then plays.
printf 'JMP :NOWHERE\n' >"$WORK/late.mus"
start_pane "'$DEZAZUR' --watch late"
wait_for 'Hit the \[ANYKEY\] to quit' || { finish; exit 1; }
wait_for 'Watch: compile 1 failed'
tune 4 >"$WORK/late.mus"
wait_for 'Watch: compile 2 ok, 5 phases' 15
wait_for 'Make your choice'
wait_for 'End:    5 '
keys q
wait_exit
expect_eq "exit code after the late start" 0 "$(cat "$WORK/exit.txt")"

# The source's folder renamed away: row 18 says so; once it is back, the
# source is compiled again and the watch goes on.
mkdir "$WORK/songs" && tune 3 >"$WORK/songs/moved.mus"
start_pane "'$DEZAZUR' --watch songs/moved"
wait_for 'Make your choice' || { finish; exit 1; }
keys Enter
wait_for 'Plima: PLAY'
mv "$WORK/songs" "$WORK/away"
wait_for 'Watch: folder gone, waiting for it' 15
tune 6 >"$WORK/away/moved.mus"
mv "$WORK/away" "$WORK/songs"
wait_for 'Watch: compile 2 ok, 7 phases' 15
tune 2 >"$WORK/songs/moved.mus"
wait_for 'Watch: compile 3 ok, 3 phases' 15
keys q
wait_exit
expect_eq "exit code after the folder came back" 0 "$(cat "$WORK/exit.txt")"

# The console's play range from a label and a line, as --compile --map
# names them: demo's :TOP is phase 3, line 10 (JNZ) phase 8.
cp "$SRC/examples/demo.mus" "$WORK/demo.mus"
map=$(cd "$WORK" && "$DEZAZUR" --compile --map -q demo)
expect_eq "the map's line 10" "8 10 JNZ X1 :TOP" "$(awk '$2 == 10' <<<"$map")"
expect_eq "the map's phase after :TOP" "3 5 4C 4" "$(sed -n 3p <<<"$map")"
start_pane "'$DEZAZUR' --begin :top --end @10 demo"
wait_for 'Make your choice' || { finish; exit 1; }
expect_eq "the range from :TOP to line 10" "Begin:    3 │ End:    8" \
  "$(row 2 | grep -o 'Begin: .*End: *[0-9]*')"
keys q
wait_exit

# A label that is not in the tune: said on row 23, a key ends the run.
start_pane "'$DEZAZUR' --begin :NOWHERE demo"
wait_for 'no label :NOWHERE in the tune' || { finish; exit 1; }
keys x
wait_exit
expect_eq "exit code after a bad range" 0 "$(cat "$WORK/exit.txt")"

report_latency
finish
