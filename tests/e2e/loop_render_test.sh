# "--render OUT --loop": a tune that plays for ever as its intro and one pass
# of its loop, tagged as game engines and players read it: the loop's start
# and length in samples as LOOPSTART / LOOPLENGTH comments of FLAC and Ogg
# Vorbis (read by metaflac and vorbiscomment) and as the smpl chunk of a WAV
# file (read byte by byte). The file is the straight render cut at the
# loop's end; a tune that ends is rendered as without --loop, with a warning;
# a loop longer than the render's limit is refused with its length. (The
# splice itself is checked sample by sample in the render's unit tests.)
source "$(dirname "$0")/lib.sh"

cd "$WORK" || exit 1
cp "$SRC/examples/greensleeves_forever.mus" "$SRC/examples/demo.mus" .

# u32 FILE OFFSET: the little-endian 32-bit number at the offset.
u32() { od -An -t u4 -j "$2" -N 4 "$1" | tr -d ' '; }
# The WAV file's smpl loop: "START END" (END the loop's last frame).
smpl_loop() {
  local at
  at=$(grep -boa smpl "$1" | head -n 1 | cut -d: -f1)
  [ -n "$at" ] && echo "$(u32 "$1" $((at + 52))) $(u32 "$1" $((at + 56)))"
}
wav_frames() {
  local at
  at=$(grep -boa data "$1" | tail -n 1 | cut -d: -f1)
  echo $(($(u32 "$1" $((at + 4))) / 2))
}

out=$("$DEZAZUR" --render g.wav --loop greensleeves_forever.mus 2>&1)
expect_eq "greensleeves --loop: exit code" 0 "$?"
line=$(grep '^loop: ' <<<"$out")
echo "$line"
start=$(sed -n 's/^loop: LOOPSTART=\([0-9]*\) .*/\1/p' <<<"$line")
length=$(sed -n 's/^loop: .*LOOPLENGTH=\([0-9]*\) .*/\1/p' <<<"$line")
checks=$((checks + 1))
[ -n "$start" ] && [ -n "$length" ] || fail "greensleeves --loop: no loop said: $out"
expect_eq "the WAV's smpl loop" "$start $((start + length - 1))" "$(smpl_loop g.wav)"
expect_eq "the WAV holds the intro and one pass" "$((start + length))" "$(wav_frames g.wav)"
# The same loop, in samples at 48 kHz, for each format.
"$DEZAZUR" -q --render g.flac --loop greensleeves_forever.mus
expect_eq "the FLAC's loop comments" "LOOPSTART=$start
LOOPLENGTH=$length" "$(metaflac --export-tags-to=- g.flac | grep '^LOOP')"
"$DEZAZUR" -q --render g.ogg --loop greensleeves_forever.mus
expect_eq "the Ogg Vorbis file's loop comments" "LOOPSTART=$start
LOOPLENGTH=$length" "$(vorbiscomment -l g.ogg | grep '^LOOP')"
"$DEZAZUR" -q --render - --format flac --loop greensleeves_forever.mus >g2.flac
checks=$((checks + 1))
cmp -s g.flac g2.flac || fail "--render - --loop: not the bytes of the named file"
# The file is the straight render up to the loop's end, sample for sample.
"$DEZAZUR" -q --render straight.wav --seconds 200 greensleeves_forever.mus
checks=$((checks + 1))
cmp -s <(tail -c "$((2 * (start + length)))" g.wav) \
  <(tail -c +45 straight.wav | head -c "$((2 * (start + length)))") ||
  fail "the loop's file is not the straight render cut at the loop's end"

# A tune that ends: a warning, and the file of a render without --loop.
out=$("$DEZAZUR" --render d.wav --loop demo.mus 2>&1)
expect_eq "demo --loop: exit code" 0 "$?"
expect_eq "demo --loop: the warning" "dezazur: warning: --loop found no loop: the tune ends" \
  "$(grep -- '--loop' <<<"$out")"
"$DEZAZUR" -q --render plain.wav demo.mus
checks=$((checks + 1))
cmp -s d.wav plain.wav || fail "demo --loop: not the render without --loop"

# A loop longer than the render's limit: refused with its length, no file.
out=$("$DEZAZUR" -q --render short.wav --loop --seconds 30 greensleeves_forever.mus 2>&1)
expect_eq "--seconds 30 --loop: exit code" 1 "$?"
expect_eq "--seconds 30 --loop: the reason" \
  "dezazur: cannot write short.wav: the intro and the loop take 61.5 s (a loop of 960 ticks after 160), more than --seconds 30" \
  "$out"
expect_eq "--seconds 30 --loop: no file" "" "$(ls short.wav 2>/dev/null)"
out=$("$DEZAZUR" --render x.mid --loop demo.mus 2>&1)
expect_eq "--loop to MIDI: exit code" 2 "$?"
finish
