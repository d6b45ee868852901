# The sound of the exported programs on DOS: each row's tune is built with
# dezazur --exe, by either road (the compiled program or the ready player
# filled in, as a program without the toolchain beside it makes it), or, for
# the deliberately wrong row, from its .PAS against a unit PLW with a fault
# put in; run in DOSBox under RUN, which ends it with a key after a number
# of ticks, at full speed or at a fixed number of instructions a
# millisecond (300: about an 8088 at 4.77 MHz), and recorded with DOSBox's
# own wave capture; the recording is compared tone by tone with dezazur
# --render of the same source (tonecmp: pitch within 0.5 %, onset and
# length within max(8 ms, 2.5 periods)). On a slow machine a tick that took
# longer than the timer's period would stretch the tones and make RUN's key
# late. The captures run a few side by side, each DOSBox with an X server of
# its own.
source "$(dirname "$0")/lib.sh"

need dosbox dosbox
need Xvfb xvfb
need xdotool xdotool
need fpc fp-compiler
need_toolchain

# name  tune  unit  ticks  render-seconds  expect  tones  road  cycles
#   tune: the source's path in the tree, without .mus; unit: plw (the unit
#   built by make dos) or slow (a unit whose every phase lasts one tick more
#   than it should); expect: same or differ; tones: the fewest tones to
#   compare, or all (every tone of the render); road: compiled or player;
#   cycles: DOSBox's, max or a fixed number. countdown holds thousands of
#   control phases a tick, endless_jnz a loop that never ends.
rows=(
  "demo examples/demo plw 100 30 same all compiled max"
  "greensleeves examples/greensleeves_forever plw 150 30 same 10 compiled max"
  "twinkle examples/twinkle_six_octaves plw 520 40 same all compiled max"
  "demo-slow examples/demo slow 100 30 differ all compiled max"
  "demo-player examples/demo plw 100 30 same all player max"
  "demo-300 examples/demo plw 100 30 same all player 300"
  "demo-1000 examples/demo plw 100 30 same all compiled 1000"
  "countdown-300 dos/tests/tunes/countdown plw 60 10 same all compiled 300"
  "countdown-1000 dos/tests/tunes/countdown plw 60 10 same all player 1000"
  "endless-300 dos/tests/tunes/endless_jnz plw 40 10 same all player 300"
)
WAVE=5  # captures side by side

host_pc "$SRC/dos/tests/tonecmp.pas" "$WORK/tools" || finish
mkdir -p "$WORK/helpers"
cp "$SRC/dos/tests/run.pas" "$WORK/helpers/"
dos_pc "$DOS/units" "$WORK/helpers/run.pas" || finish
# A program without the toolchain beside it: dezazur --exe fills the player.
mkdir -p "$WORK/bare/bin/dos"
cp "$DEZAZUR" "$WORK/bare/bin/"
cp "$DOS/player.exe" "$WORK/bare/bin/dos/" || { fail "the ready player is not built (make dos)"; finish; }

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
n=0
for row in "${rows[@]}"; do
  read -r name path unit ticks seconds expect tones road cycles <<<"$row"
  tune=$(basename "$path")
  dir=$WORK/$name
  mkdir -p "$dir"
  cp "$SRC/$path.mus" "$dir/"
  cp "$WORK/helpers/run.exe" "$dir/RUN.EXE"
  "$DEZAZUR" -q --render "$dir/render.wav" --seconds "$seconds" "$dir/$tune.mus" \
    || fail "$name: the render failed"
  if [ "$unit" = plw ]; then
    maker=$DEZAZUR
    [ "$road" = player ] && maker=$WORK/bare/bin/dezazur
    said=$("$maker" --exe "$dir/TUNE.EXE" "$dir/$tune.mus" 2>&1) || fail "$name: dezazur --exe failed: $said"
    checks=$((checks + 1))
    case "$road:$said" in
      compiled:*"compiled by"* | player:*"the ready player"*) ;;
      *) fail "$name: dezazur --exe took the other road: $said" ;;
    esac
  else
    "$DEZAZUR" -q --pas -o "$dir/tune.pas" "$dir/$tune.mus" || fail "$name: the export failed"
    dos_pc "$WORK/$unit" "$dir/tune.pas" && mv "$dir/tune.exe" "$dir/TUNE.EXE"
  fi
  echo "$name: TUNE.EXE $(stat -c %s "$dir/TUNE.EXE" 2>/dev/null) bytes"
  speed=""
  [ "$cycles" != max ] && speed="[cpu]\ncore=normal\ncycles=fixed $cycles\n"
  dosbox_conf "$dir" "$speed"'[mixer]\nrate=48000\n[speaker]\npcspeaker=true\npcrate=48000\n' \
    "RUN.EXE WAIT $ticks TUNE.EXE > RUN.TXT"
  ( dosbox_capture "$dir" $((ticks / 18 + 30)) && echo ok >"$dir/ran" ) &
  n=$((n + 1))
  [ $((n % WAVE)) -eq 0 ] && wait
done
wait
for row in "${rows[@]}"; do
  read -r name path unit ticks seconds expect tones road cycles <<<"$row"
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
