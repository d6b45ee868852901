# The sound of the exported programs on DOS: each row's tune is built with
# dezazur --exe (or, for the deliberately wrong row, from its .PAS against a
# unit PLW with a fault put in), run in DOSBox under RUN, which ends it with
# a key after a number of ticks, and recorded with DOSBox's own wave
# capture; the recording is compared tone by tone with dezazur --render of
# the same source (tonecmp: pitch within 0.5 %, onset and length within
# max(8 ms, 2.5 periods)). The captures run side by side, each DOSBox with
# an X server of its own.
source "$(dirname "$0")/lib.sh"

need dosbox dosbox
need Xvfb xvfb
need xdotool xdotool
need fpc fp-compiler
need_toolchain

# name  tune  unit  ticks  render-seconds  expect  tones
#   unit: plw (the unit built by make dos) or slow (a unit whose every phase
#   lasts one tick more than it should); expect: same or differ; tones: the
#   fewest tones to compare, or all (every tone of the render).
rows=(
  "demo demo plw 100 30 same all"
  "greensleeves greensleeves_forever plw 150 30 same 10"
  "twinkle twinkle_six_octaves plw 520 40 same all"
  "demo-slow demo slow 100 30 differ all"
)

host_pc "$SRC/dos/tests/tonecmp.pas" "$WORK/tools" || finish
mkdir -p "$WORK/helpers"
cp "$SRC/dos/tests/run.pas" "$WORK/helpers/"
dos_pc "$DOS/units" "$WORK/helpers/run.pas" || finish

# The wrong unit: the toolchain's units with a PLW whose phases last one
# tick too long.
mkdir -p "$WORK/slow"
cp "$DOS/units/"* "$WORK/slow/"
rm -f "$WORK/slow/plw.ppu" "$WORK/slow/plw.a"
sed 's/TicksLeft := WORD(LONGINT(Speed) \* Duration);/TicksLeft := WORD(LONGINT(Speed) * Duration + 1);/' \
  "$SRC/dos/plw.pas" >"$WORK/slow/plw.pas"
if cmp -s "$SRC/dos/plw.pas" "$WORK/slow/plw.pas"; then
  fail "the fault could not be put into the wrong unit: plw.pas has changed"
  finish
fi
dos_pc "$WORK/slow" "$WORK/slow/plw.pas" || finish

started=$(date +%s%N)
for row in "${rows[@]}"; do
  read -r name tune unit ticks seconds expect tones <<<"$row"
  dir=$WORK/$name
  mkdir -p "$dir"
  cp "$SRC/examples/$tune.mus" "$dir/"
  cp "$WORK/helpers/run.exe" "$dir/RUN.EXE"
  "$DEZAZUR" -q --render "$dir/render.wav" --seconds "$seconds" "$dir/$tune.mus" \
    || fail "$name: the render failed"
  if [ "$unit" = plw ]; then
    "$DEZAZUR" -q --exe "$dir/TUNE.EXE" "$dir/$tune.mus" || fail "$name: dezazur --exe failed"
  else
    "$DEZAZUR" -q --pas -o "$dir/tune.pas" "$dir/$tune.mus" || fail "$name: the export failed"
    dos_pc "$WORK/$unit" "$dir/tune.pas" && mv "$dir/tune.exe" "$dir/TUNE.EXE"
  fi
  echo "$name: TUNE.EXE $(stat -c %s "$dir/TUNE.EXE" 2>/dev/null) bytes"
  dosbox_conf "$dir" '[mixer]\nrate=48000\n[speaker]\npcspeaker=true\npcrate=48000\n' \
    "RUN.EXE WAIT $ticks TUNE.EXE > RUN.TXT"
  ( dosbox_capture "$dir" $((ticks / 18 + 30)) && echo ok >"$dir/ran" ) &
done
wait
for row in "${rows[@]}"; do
  read -r name tune unit ticks seconds expect tones <<<"$row"
  dir=$WORK/$name
  checks=$((checks + 1))
  if [ ! -f "$dir/ran" ]; then
    fail "$name: DOSBox did not end in time"
    cat "$dir/dosbox.log" | tail -5
    continue
  fi
  wav=$(ls "$dir"/capture/*.wav 2>/dev/null | head -n 1)
  if [ -z "$wav" ]; then
    fail "$name: no capture was recorded"
    continue
  fi
  out=$("$WORK/tools/tonecmp" "$wav" "$dir/render.wav" "$tones")
  rc=$?
  if [ "$expect" = same ] && [ $rc -ne 0 ]; then
    fail "$name: the recorded tones differ from the render"
    printf '%s\n' "$out" | tail -n 12
  elif [ "$expect" = differ ] && [ $rc -ne 1 ]; then
    fail "$name: the wrong unit's tones were taken for the render's"
    printf '%s\n' "$out" | tail -n 3
  else
    echo "$name ($expect): $(tail -n 1 <<<"$out")"
  fi
  [ -s "$dir/RUN.TXT" ] && { fail "$name: RUN says: $(cat "$dir/RUN.TXT")"; }
done
echo "captures: $((($(date +%s%N) - started) / 1000000)) ms"
finish
