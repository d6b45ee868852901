# The console on the terminals people have: a terminal of 24 rows, a TERM
# this host has no entry for, entries that do not name the keys the terminal
# sends, NO_COLOR, and file names in UTF-8.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/tmux_lib.sh"

cp "$SRC/src/compiler/testdata/demo.mus" "$WORK/demo.mus"

# 80x24: the whole design shows (row 25 is blank in it), and the program's
# own notice stands on row 18, blank inside the options frame.
PANE_ROWS=24 start_pane "SDL_AUDIODRIVER=nosuchdriver '$DEZAZUR' demo"
if wait_for 'Make your choice'; then
  expect_eq "24 rows: the status window" \
    "╔═ Status Window ═══════════════════╤═════════════╤═══════════╤════════════════╕" "$(row 1)"
  expect_eq "24 rows: the notice on row 18, the menu below it" \
    "║ No sound device: playing silently.                                           │
║ T)ick (toggle)      B)egin (set)        +)speed             S)ave .PAS file  │" \
    "$(screen | sed -n 18,19p)"
  expect_eq "24 rows: the prompt" \
    "$(printf '║ %-77s│' '(Start/Stop Plima with [ENTER])  -  Make your choice :')" "$(row 23)"
  expect_eq "24 rows: the bottom edge" \
    "╙──────────────────────────────────────────────────────────────────────────────┘" "$(row 24)"
  expect_eq "24 rows: the cursor" "57 22" "$(tm display -p -t e2e '#{cursor_x} #{cursor_y}')"
  keys q
  wait_exit && expect_eq "24 rows: exit code" 0 "$(cat "$WORK/exit.txt")"
fi
PANE_ROWS=23 start_pane "SDL_AUDIODRIVER=dummy '$DEZAZUR' demo"
wait_for 'DEZAZUR needs a terminal of at least 80x24 \(now 80x23\)'
keys q
wait_exit

# The field editor's keys as xterm, vt220 and the Linux console send them,
# under entries that know other sequences or none: B, Ctrl-Y, "73", Home,
# Del ("3"), Ins (insert), "1" ("13"), End, Backspace ("1"), "2": Begin 12;
# a key that went wrong leaves another number or an editor that refuses it.
# Then Del in the menu is S (the .PAS written) and PgDn is Q.
ESC=$'\e'
keysets=(
  "xterm|${ESC}[H|${ESC}[F|${ESC}[2~|${ESC}[3~|${ESC}[6~"
  "xterm application mode|${ESC}OH|${ESC}OF|${ESC}[2~|${ESC}[3~|${ESC}[6~"
  "vt220 and Linux console|${ESC}[1~|${ESC}[4~|${ESC}[2~|${ESC}[3~|${ESC}[6~"
)
terms=(unknown-term vt100 linux tmux-256color)
for term in "${terms[@]}"; do
  for set in "${keysets[@]}"; do
    IFS='|' read -r name home end ins del pgdn <<<"$set"
    what="TERM=$term, $name keys"
    rm -f "$WORK/demo.pas"
    start_pane "TERM=$term SDL_AUDIODRIVER=dummy '$DEZAZUR' demo"
    wait_for 'Make your choice' || continue
    keys b C-y 7 3; keys -l "$home"; keys -l "$del"; keys -l "$ins"; keys 1
    keys -l "$end"; keys BSpace 2 Enter
    sleep 0.3
    expect_eq "$what: Begin after the editing keys" "Begin:   12 " \
      "$(row 2 | grep -o 'Begin: [^│]*')"
    keys -l "$del"
    check "$what: Del in the menu does not save" wait_file "$WORK/demo.pas"
    keys -l "$pgdn"
    wait_exit && expect_eq "$what: PgDn quits" 0 "$(cat "$WORK/exit.txt")"
  done
done

# Colours: an unknown TERM falls back to an xterm entry with colours;
# NO_COLOR gives the monochrome display (bold, no colours at all).
colour_escapes() { screen_attrs | grep -cE $'\e\\[[0-9;]*(3[0-7]|38;5;[0-9]+|4[0-7]|48;5;[0-9]+)m'; }
for row in "unknown-term||yes" "unknown-term|NO_COLOR=1|no" "tmux-256color|NO_COLOR=1|no"; do
  IFS='|' read -r term env want <<<"$row"
  start_pane "TERM=$term $env SDL_AUDIODRIVER=dummy '$DEZAZUR' demo"
  wait_for 'Make your choice' || continue
  n=$(colour_escapes)
  got=no
  [ "$n" -gt 0 ] && got=yes
  expect_eq "TERM=$term $env: colours" "$want" "$got"
  check "TERM=$term $env: no high intensity" \
    grep -qE $'\e\\[[0-9;]*m'"Begin:" <<<"$(screen_attrs | sed -n 2p)"
  keys q
  wait_exit
done

# While a tune plays, a frame sends only the cells that changed; a whole
# repaint (after a resize) must show the very same screen, characters,
# colours and attributes, on every kind of entry: 256 colours, 8 colours
# (xterm, linux), none (vt100, NO_COLOR). Play, unlink the tick (the watch
# stops), stop: every cell that changed came in such frames.
for row in "tmux-256color|" "xterm|" "linux|" "vt100|" "tmux-256color|NO_COLOR=1"; do
  IFS='|' read -r term env <<<"$row"
  what="TERM=$term $env"
  start_pane "TERM=$term $env SDL_AUDIODRIVER=dummy '$DEZAZUR' demo"
  wait_for 'Make your choice' || continue
  keys Enter
  wait_for 'Plima: PLAY' || continue
  sleep 1
  keys t
  wait_for 'Tick: UNLINKED' || continue
  keys Enter
  wait_for 'Plima: STOP' || continue
  sleep 0.3
  changed=$(screen_cells)
  cursor=$(tm display -p -t e2e '#{cursor_x} #{cursor_y}')
  tm resize-window -t e2e -x 81 -y 25
  sleep 0.3
  tm resize-window -t e2e -x 80 -y 25
  sleep 0.5
  expect_eq "$what: changed cells as a whole repaint shows them" "$(screen_cells)" "$changed"
  expect_eq "$what: the cursor" "$(tm display -p -t e2e '#{cursor_x} #{cursor_y}')" "$cursor"
  keys q
  wait_exit
done

# A host whose ncursesw cannot be loaded (found first on the library path:
# a broken file, a library without the calls): one line says why, the run
# ends in order with exit code 1, and the terminal keeps its modes.
mkdir -p "$WORK/broken" "$WORK/stub"
: >"$WORK/broken/libncursesw.so.6"
cc -shared -o "$WORK/stub/libncursesw.so.6" -x c /dev/null
for row in "broken|cannot load libncursesw.so.6: .*file too short" "stub|no newterm in libncursesw.so.6"; do
  IFS='|' read -r dir why <<<"$row"
  rm -f "$WORK/err.txt"
  start_pane "stty -a > stty_before.txt && LD_LIBRARY_PATH='$WORK/$dir' SDL_AUDIODRIVER=dummy '$DEZAZUR' demo 2> err.txt"
  wait_exit || continue
  err=$(cat "$WORK/err.txt")
  check "ncursesw $dir: not the one line in: $err" \
    grep -qxE "DEZAZUR: cannot drive the terminal \($why\)" <<<"$err"
  expect_eq "ncursesw $dir: one line on standard error" 1 "$(wc -l <"$WORK/err.txt")"
  expect_eq "ncursesw $dir: exit code (the console never started)" 1 "$(cat "$WORK/exit.txt")"
  expect_eq "ncursesw $dir: the terminal's modes" "$(cat "$WORK/stty_before.txt")" "$(cat "$WORK/stty.txt")"
done

# A UTF-8 file name: shown through code page 437 (é is 82h, shown as é),
# "?" for a character the page has not; the file is found by its real name.
printf '4C 1\r\nENDPLW\r\n' >"$WORK/chanson_été.mus"
printf '4C 1\r\nENDPLW\r\n' >"$WORK/日本.mus"
for row in "chanson_été|CHANSON_éTé.MUS" "日本|??.MUS"; do
  IFS='|' read -r name shown <<<"$row"
  start_pane "SDL_AUDIODRIVER=dummy '$DEZAZUR' '$name'"
  wait_for 'Make your choice' || continue
  expect_eq "$name: the source name" "║ $shown" "$(row 2 | sed 's/ *│.*//')"
  expect_eq "$name: the log" "║ - Opening $shown" "$(row 7 | sed 's/ *│$//')"
  keys q
  wait_exit
done

# Standard output to a file, standard input the terminal in its normal
# modes: the keys come a line at a time, and the line feed of Enter is Enter.
# The file holds the log, every change of the play state, then the final
# screen; ./demo finds demo.mus.
rm -f "$WORK/demo.plw"
start_pane "SDL_AUDIODRIVER=dummy '$DEZAZUR' ./demo > out.txt"
sleep 0.5
keys Enter
sleep 0.3
keys Enter
sleep 0.2
keys q Enter
if wait_exit; then
  expect_eq "stdout to a file: exit code" 0 "$(cat "$WORK/exit.txt")"
  expect_eq "stdout to a file: the plain lines" "- Opening ./DEMO.MUS
- Pass 1: Building Label Table.
- Pass 2: Building Code.
* Saving ./DEMO.PLW
- Ready.
Plima: PLAY  Position: 0" "$(sed -n 1,6p "$WORK/out.txt")"
  check "stdout to a file: no STOP line" grep -qE '^Plima: STOP  Position: [0-9]+$' "$WORK/out.txt"
  check "stdout to a file: no final screen" grep -q '^Remember: DEZAZUR Team' "$WORK/out.txt"
  check "./demo: no demo.plw" [ -s "$WORK/demo.plw" ]
fi

# The tune's own end is a change of the play state too: written once, by
# the tick that reaches ENDPLW; the STOP of Q that follows changes nothing.
printf '4C 1\r\nENDPLW\r\n' >"$WORK/short.mus"
out=$(cd "$WORK" && { printf '\n'; sleep 1; printf 'q'; } |
  SDL_AUDIODRIVER=dummy "$DEZAZUR" short | grep '^Plima:')
expect_eq "the tune's end: the play-state lines" "Plima: PLAY  Position: 0
Plima: STOP  Position: 2" "$out"

finish
