# The logic of the unit PLW for DOS against the player's: TRACE.EXE runs
# the unit's tick handler in DOSBox on a virtual clock (an INT 1Ch a tick,
# the timer's own interrupt masked) and prints one line a tick; the lines
# must equal the first six columns of dezazur --trace, tick by tick, for
# the examples, the fixtures of dos/tests/tunes (cycles of control phases,
# eleven nested repeats, odd operands) and a few hundred generated tunes of
# every kind of phase (gentunes).
source "$(dirname "$0")/lib.sh"

need dosbox dosbox
need fpc fp-compiler
need_toolchain

GENERATED=${DOS_GENERATED:-250}  # generated tunes
GEN_TICKS=300                    # ticks of each
EXAMPLE_TICKS=2000               # ticks of each example and fixture

host_pc "$SRC/dos/tests/gentunes.pas" "$WORK/tools" || finish
dir=$WORK/dos
mkdir -p "$dir"
cp "$SRC/dos/tests/trace.pas" "$dir/"
dos_pc "$DOS/units" "$dir/trace.pas" || finish

# The list for TRACE and the expected lines, one tune at a time (DOS names:
# 8.3).
: >"$dir/LIST.TXT"
n=0
for mus in "$SRC"/examples/*.mus "$SRC"/dos/tests/tunes/*.mus; do
  n=$((n + 1))
  name=$(printf 'T%03d' "$n")
  "$DEZAZUR" -q --compile -o "$dir/$name.PLW" "$mus" || fail "$(basename "$mus"): the compile failed"
  echo "$name $(basename "$mus")" >>"$WORK/names"
  printf '%s.PLW %d %s.OUT\r\n' "$name" "$EXAMPLE_TICKS" "$name" >>"$dir/LIST.TXT"
done
"$WORK/tools/gentunes" "$dir" "$GENERATED" 22 || fail "gentunes failed"
for plw in "$dir"/G*.PLW; do
  name=$(basename "$plw" .PLW)
  printf '%s.PLW %d %s.OUT\r\n' "$name" "$GEN_TICKS" "$name" >>"$dir/LIST.TXT"
done

started=$(date +%s%N)
dosbox_conf "$dir" '[mixer]\nnosound=true\n[speaker]\npcspeaker=false\n' "TRACE.EXE @LIST.TXT > TRACE.LOG"
dosbox_headless "$dir" 120 || fail "DOSBox did not end within 120 s"
echo "TRACE in DOSBox: $((($(date +%s%N) - started) / 1000000)) ms"
[ -s "$dir/TRACE.LOG" ] && fail "TRACE says: $(tr -d '\r' <"$dir/TRACE.LOG")"

tunes=0
ticks=0
while read -r line; do
  read -r plw count out <<<"$(tr -d '\r' <<<"$line")"
  name=${plw%.PLW}
  shown=$(grep "^$name " "$WORK/names" | cut -d' ' -f2)
  shown=${shown:-$plw}
  expected=$("$DEZAZUR" -q --trace "$count" "$dir/$plw" | cut -d' ' -f1-6)
  if [ ! -f "$dir/$out" ]; then
    fail "$shown: TRACE wrote no lines"
    continue
  fi
  actual=$(tr -d '\r' <"$dir/$out")
  expect_eq "$shown: the DOS unit's ticks against --trace" "$expected" "$actual"
  tunes=$((tunes + 1))
  ticks=$((ticks + count))
done <"$dir/LIST.TXT"
echo "$tunes tunes, $ticks ticks compared"
finish
