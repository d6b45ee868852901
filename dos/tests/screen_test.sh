# The screen of the exported demo on DOS: built with dezazur --exe, by each
# of its roads (the compiled program, and the ready player filled in, as a
# program without the toolchain beside it makes it), and run in DOSBox under
# RUN, which copies the text page (B800h) on the two ticks before it presses
# the key that ends the demo, and says so when the demo leaves the key for
# DOS. The demo's own lines must be whole, on rows 1, 3 and 5, and the
# player's cells where the unit puts them, with their attributes: the
# numbers of row 2 (begin 46-49, end 58-61, position 75-78), the link state
# (9-16), play state (28-31), speed (42-50) and tick watch (73-78) of row 4;
# the watch must step by one frame from one tick to the next, and the
# position must be the one --trace shows on a tick that leaves the watch on
# that frame.
source "$(dirname "$0")/lib.sh"

need dosbox dosbox
need_toolchain

TICKS=60
mkdir -p "$WORK/helpers" "$WORK/bare/bin/dos"
cp "$SRC/dos/tests/run.pas" "$WORK/helpers/"
dos_pc "$DOS/units" "$WORK/helpers/run.pas" || finish
cp "$DEZAZUR" "$WORK/bare/bin/"
cp "$DOS/player.exe" "$WORK/bare/bin/dos/" || { fail "the ready player is not built (make dos)"; finish; }
for road in compiled player; do
  dir=$WORK/$road
  mkdir -p "$dir"
  cp "$SRC/examples/demo.mus" "$dir/"
  cp "$WORK/helpers/run.exe" "$dir/RUN.EXE"
  maker=$DEZAZUR
  [ "$road" = player ] && maker=$WORK/bare/bin/dezazur
  said=$(cd "$dir" && "$maker" --exe DEMO.EXE demo.mus 2>&1) || fail "$road: dezazur --exe failed: $said"
  checks=$((checks + 1))
  case "$road:$said" in
    compiled:*"compiled by"* | player:*"the ready player"*) ;;
    *) fail "$road: dezazur --exe took the other road: $said" ;;
  esac
  dosbox_conf "$dir" '[mixer]\nnosound=true\n' "RUN.EXE GO $TICKS DEMO.EXE PAGES.BIN > RUN.TXT"
  ( dosbox_headless "$dir" 60 && echo ok >"$dir/ran" ) &
done
wait

for road in compiled player; do
dir=$WORK/$road
[ -f "$dir/ran" ] || fail "$road: DOSBox did not end within 60 s"
[ -s "$dir/RUN.TXT" ] && fail "$road: RUN says: $(cat "$dir/RUN.TXT")"
if [ "$(stat -c %s "$dir/PAGES.BIN" 2>/dev/null)" != 8000 ]; then
  fail "$road: no two text pages from RUN"
  continue
fi

# The page's bytes as one hex pair a line: cell (c, r) of page p is at line
# p * 4000 + (r - 1) * 160 + (c - 1) * 2 (the character), + 1 (attribute).
od -An -v -tx1 -w1 "$dir/PAGES.BIN" | tr -d ' ' >"$WORK/bytes"
mapfile -t bytes <"$WORK/bytes"
# text P COLUMN ROW LENGTH: the characters of the cells (B1h as '-', DBh as '#').
text() {
  local p=$1 c=$2 r=$3 n=$4 i s="" b
  for ((i = 0; i < n; i++)); do
    b=${bytes[$((p * 4000 + (r - 1) * 160 + (c - 1 + i) * 2))]}
    case $b in
      b1) s+="-" ;;
      db) s+="#" ;;
      *) s+=$(printf "\\x$b") ;;
    esac
  done
  printf '%s' "$s"
}
# attrs P COLUMN ROW LENGTH: their attributes, as hex pairs.
attrs() {
  local p=$1 c=$2 r=$3 n=$4 i s=""
  for ((i = 0; i < n; i++)); do s+="${bytes[$((p * 4000 + (r - 1) * 160 + (c - 1 + i) * 2 + 1))]} "; done
  printf '%s' "${s% }"
}
repeat() { local s="" i; for ((i = 0; i < $2; i++)); do s+="$1 "; done; printf '%s' "${s% }"; }

phases=$("$DEZAZUR" -q --compile --map -o "$WORK/demo.plw" "$dir/demo.mus" | wc -l)
lines=("Playing DEMO.MUS......." "See this source to learn how to include your music into your program."
       "Hit the [ANYKEY] to quit....")
for p in 0 1; do
  # Each line to its row's end (the fifth's to the jukebox window).
  expect_eq "$road, page $p: the demo's lines" "$(printf '%-80s|%-80s|%-39s' "${lines[@]}")" \
    "$(text $p 1 1 80)|$(text $p 1 3 80)|$(text $p 1 5 39)"
  expect_eq "$road, page $p: nothing beside the numbers of row 2" "$(printf '%45s|%8s|%13s|%2s' '' '' '' '')" \
    "$(text $p 1 2 45)|$(text $p 50 2 8)|$(text $p 62 2 13)|$(text $p 79 2 2)"
  expect_eq "$road, page $p: begin at (46, 2)" "   1" "$(text $p 46 2 4)"
  expect_eq "$road, page $p: end at (58, 2)" "$(printf '%4d' "$phases")" "$(text $p 58 2 4)"
  expect_eq "$road, page $p: the numbers' attribute" "$(repeat 07 12)" \
    "$(attrs $p 46 2 4) $(attrs $p 58 2 4) $(attrs $p 75 2 4)"
  expect_eq "$road, page $p: link state at (9, 4)" "LINKED  " "$(text $p 9 4 8)"
  expect_eq "$road, page $p: play state at (28, 4)" "PLAY" "$(text $p 28 4 4)"
  expect_eq "$road, page $p: speed at (42, 4)" "FAST     " "$(text $p 42 4 9)"
  expect_eq "$road, page $p: the state words' attribute" "$(repeat 0f 21)" \
    "$(attrs $p 9 4 8) $(attrs $p 28 4 4) $(attrs $p 42 4 9)"
  expect_eq "$road, page $p: the watch's attribute" "$(repeat 1e 6)" "$(attrs $p 73 4 6)"
  expect_eq "$road, page $p: nothing beside the watch" "  " "$(text $p 79 4 2)"
done

# The watch frame of a page: the column of its block (frame 0..5), or 6 for
# the two frames without one (6 and 7).
frame() {
  local w
  w=$(text "$1" 73 4 6)
  case $w in
    "#-----") echo 0 ;; "-#----") echo 1 ;; "--#---") echo 2 ;;
    "---#--") echo 3 ;; "----#-") echo 4 ;; "-----#") echo 5 ;; "------") echo 6 ;;
    *) echo "bad:$w" ;;
  esac
}
f0=$(frame 0)
f1=$(frame 1)
checks=$((checks + 1))
case "$f0 $f1" in
  "0 1" | "1 2" | "2 3" | "3 4" | "4 5" | "5 6" | "6 6" | "6 0") ;;
  *) fail "$road: the watch did not step by one frame between two ticks: frames $f0 and $f1" ;;
esac
# The position on the second page: --trace's on some tick k whose frame,
# (1 + k) mod 8, is the one shown.
shown=$(text 1 75 2 4)
checks=$((checks + 1))
match=$("$DEZAZUR" -q --trace "$TICKS" "$dir/demo.mus" | awk -v f="$f1" -v pos="${shown// /}" '
  { frame = (1 + $1) % 8; if (frame > 6) frame = 6
    if (frame == f && $2 == pos) { print $1; exit } }')
if [ -z "$match" ]; then
  fail "$road: the position shown, '$shown', is --trace's on no tick that shows watch frame $f1"
else
  echo "$road: position '$shown' and watch frame $f1: --trace's tick $match"
fi
done
finish
