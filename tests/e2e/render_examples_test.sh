# Every example tune renders to a WAV file as long as its trace says: the
# tick where playing turns off (the end phase), plus the sound-out tail, or
# the default limit of 600 s for a tune that plays for ever.
#
# The render's clock: the first tick (trace line 1) is the file's time 0 and
# tick k (from 0) begins at sample floor(k * 65536 * rate / 1193182). A tune
# that ends on trace line T ends at that tick's sample plus 65 samples
# (kSoundOutSamples: its switch-off's edge, then the first exact 0), unless
# that would pass the limit; a tune stopped at the limit is exactly the
# limit long.
source "$(dirname "$0")/lib.sh"

RATE=48000
LIMIT_S=600      # the render's default --seconds
SOUND_OUT=65     # kSoundOutSamples
LIMIT=$((LIMIT_S * RATE))
# Enough trace lines to pass the limit.
TRACE_TICKS=$((LIMIT * 1193182 / (65536 * RATE) + 2))

# Prints "channels rate bits frames" of a PCM WAV file, walking its chunks.
wav_shape() {
  local file=$1 size pos=12 id len fmt=""
  size=$(stat -c %s "$file")
  [ "$(head -c 4 "$file")" = RIFF ] || { echo "not a RIFF file"; return; }
  while [ $((pos + 8)) -le "$size" ]; do
    id=$(tail -c +$((pos + 1)) "$file" | head -c 4)
    len=$(od -An -tu4 --endian=little -j $((pos + 4)) -N4 "$file" | tr -d ' ')
    if [ "$id" = "fmt " ]; then
      fmt="$(od -An -tu2 --endian=little -j $((pos + 10)) -N2 "$file" | tr -d ' ')"
      fmt+=" $(od -An -tu4 --endian=little -j $((pos + 12)) -N4 "$file" | tr -d ' ')"
      fmt+=" $(od -An -tu2 --endian=little -j $((pos + 22)) -N2 "$file" | tr -d ' ')"
    elif [ "$id" = data ]; then
      echo "$fmt $((len / 2))"
      return
    fi
    pos=$((pos + 8 + len + (len & 1)))
  done
  echo "no data chunk"
}

# The compile writes its .PLW beside the source: work on copies.
cp "$SRC"/examples/*.mus "$WORK"/ 2>/dev/null
cd "$WORK" || exit 1
shopt -s nullglob
tunes=(*.mus)
check "no examples/*.mus" [ ${#tunes[@]} -gt 0 ]

for tune in "${tunes[@]}"; do
  name=${tune%.*}
  trace=$("$DEZAZUR" --trace "$TRACE_TICKS" "$tune" 2>/dev/null)
  expect_eq "$tune: the trace's exit code" 0 "$?"
  end_line=$(awk '$4 == 0 { print $1; exit }' <<<"$trace")
  expected=$LIMIT
  how="(the tune plays on)"
  if [ -n "$end_line" ]; then
    at=$(((end_line - 1) * 65536 * RATE / 1193182))
    if [ $((at + SOUND_OUT)) -le $LIMIT ]; then
      expected=$((at + SOUND_OUT))
      how="the tune ended"
    fi
  fi
  err=$("$DEZAZUR" --render "$name.wav" "$tune" 2>&1 >/dev/null)
  expect_eq "$tune: the render's exit code" 0 "$?"
  last=$(tail -n 1 <<<"$err")
  case "$last" in
    "rendered "*" s to $name.wav: "*"$how") ;;
    *) fail "$tune: the render says \"$last\", expected it to end with \"$how\"" ;;
  esac
  expect_eq "$tune: channels, rate, bits and samples" "1 $RATE 16 $expected" "$(wav_shape "$name.wav")"
  rm -f "$name.wav"
done
expect_eq "nothing left but the tunes and their .PLW files" "" \
  "$(ls -A | grep -viE '\.(mus|plw)$')"
finish
