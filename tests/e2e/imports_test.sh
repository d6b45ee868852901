# Tunes from elsewhere through the real binary: MIDI files built with
# csvmidi (a table of small cases, each with the statements it must give and
# the warnings), broken MIDI bytes, the round trip (every example and some
# generated tunes rendered to MIDI and imported back play the same tone on
# every tick, each note struck at the same tick), every mode on an import,
# and the options.
source "$(dirname "$0")/lib.sh"
export SDL_AUDIODRIVER=dummy
command -v csvmidi >/dev/null ||
  fail "csvmidi is missing: run tools/install-deps.sh (Debian package midicsv)"
cd "$WORK" || exit 1

# The statements of an import's listing (its comments dropped) and the
# warnings on standard error, as one text.
statements() { grep -v '^;' | tr '\n' '/' | sed 's:/$::'; }
warnings() { grep -E '^[^ ]+: (error|warning|note): ' | sed 's/^[^:]*: //'; }

# ---- MIDI cases: CSV for csvmidi (1 MIDI tick = 1 timer tick at 172 a
# quarter and 9447169 us a quarter, unless the case says otherwise) ----
head0='0, 0, Header, 0, 1, 172
1, 0, Start_track
1, 0, Tempo, 9447169'
tail0='0, 0, End_of_file'
names=() csvs=() options=() wants=() warns=()
add() { names+=("$1"); options+=("$2"); csvs+=("$3"); wants+=("$4"); warns+=("$5"); }

add chords "" "$head0
1, 0, Note_on_c, 0, 60, 100
1, 0, Note_on_c, 0, 64, 100
1, 0, Note_on_c, 0, 67, 100
1, 8, Note_off_c, 0, 67, 0
1, 12, Note_off_c, 0, 64, 0
1, 16, Note_off_c, 0, 60, 0
1, 16, Note_on_c, 0, 72, 100
1, 16, Note_on_c, 0, 48, 100
1, 24, Note_off_c, 0, 72, 0
1, 24, Note_off_c, 0, 48, 0
1, 24, End_track
$tail0" "SPEED SLOW/3G 2/3E 1/3C 1/4C 2/ENDPLW" \
  "warning: 1 note of other voices left out (chords)"
add chords_lowest "--voice lowest" "${csvs[0]}" "SPEED SLOW/3C 4/2C 2/ENDPLW" \
  "warning: 3 notes of other voices left out (chords)"
# 86 a quarter at 4723585 us: one timer tick a MIDI tick, then two.
add tempo_change "" "0, 0, Header, 0, 1, 86
1, 0, Start_track
1, 0, Tempo, 4723585
1, 0, Note_on_c, 0, 69, 100
1, 6, Note_off_c, 0, 69, 0
1, 6, Tempo, 9447169
1, 6, Note_on_c, 0, 71, 100
1, 12, Note_off_c, 0, 71, 0
1, 12, End_track
$tail0" "SPEED HYPERSLOW/3A 1/3H 2/ENDPLW" ""
# The tempo of track 1 halves the MIDI tick of track 2 from its tick 4 on.
add format1_tempo_track "" "0, 0, Header, 1, 2, 172
1, 0, Start_track
1, 0, Tempo, 9447169
1, 4, Tempo, 4723584
1, 4, End_track
2, 0, Start_track
2, 0, Note_on_c, 1, 62, 90
2, 4, Note_off_c, 1, 62, 0
2, 4, Note_on_c, 1, 64, 90
2, 12, Note_off_c, 1, 64, 0
2, 12, End_track
$tail0" "SPEED SLOW/3D 1/3E 1/ENDPLW" ""
# 25 frames of 40 ticks (E7h 28h): 1000 ticks a second, 18.2065 timer ticks: each
# start and end rounded on its own (18, then 36 - 18 = 18, then 55 - 36 = 19).
add smpte "" "0, 0, Header, 0, 1, 59176
1, 0, Start_track
1, 0, Note_on_c, 0, 60, 100
1, 1000, Note_off_c, 0, 60, 0
1, 1000, Note_on_c, 0, 60, 100
1, 2000, Note_off_c, 0, 60, 0
1, 2000, Note_on_c, 0, 60, 100
1, 3000, Note_off_c, 0, 60, 0
1, 3000, End_track
$tail0" "SPEED HYPERFAST/3C 17/P 1/3C 17/P 1/3C 19/ENDPLW" ""
add velocity0_offs "" "$head0
1, 0, Note_on_c, 0, 60, 100
1, 3, Note_on_c, 0, 60, 0
1, 3, Note_on_c, 0, 62, 100
1, 9, Note_on_c, 0, 62, 0
1, 12, End_track
$tail0" "SPEED NORMAL/3C 1/3D 2/P 1/ENDPLW" ""
# One pitch struck again while it sounds: struck again, and it sounds until
# its last off.
add overlapping_same "" "$head0
1, 0, Note_on_c, 0, 60, 100
1, 4, Note_on_c, 0, 60, 100
1, 6, Note_off_c, 0, 60, 0
1, 10, Note_off_c, 0, 60, 0
1, 10, End_track
$tail0" "SPEED HYPERFAST/3C 3/P 1/3C 6/ENDPLW" ""
add drums_never "" "$head0
1, 0, Note_on_c, 9, 36, 100
1, 2, Note_off_c, 9, 36, 0
1, 2, Note_on_c, 9, 38, 100
1, 4, Note_off_c, 9, 38, 0
1, 4, Note_on_c, 1, 67, 100
1, 8, Note_off_c, 1, 67, 0
1, 8, End_track
$tail0" "SPEED SLOW/P 1/3G 1/ENDPLW" \
  "warning: 2 notes of other channels left out: channel 2 plays (--voices lists them; --channel, --track choose)
note: the tune is channel 2: mean pitch 67.0, 1.00 notes at once, 100% of the time"
add drums_asked "--channel 10" "${csvs[7]}" "SPEED FAST/1C 1/1D 1/P 2/ENDPLW" \
  "note: 1 note of other channels left out: channel 10 plays (--voices lists them; --channel, --track choose)"
add most_notes "" "$head0
1, 0, Note_on_c, 2, 60, 100
1, 6, Note_off_c, 2, 60, 0
1, 6, Note_on_c, 4, 62, 100
1, 9, Note_off_c, 4, 62, 0
1, 9, Note_on_c, 4, 64, 100
1, 12, Note_off_c, 4, 64, 0
1, 12, End_track
$tail0" "SPEED NORMAL/P 2/3D 1/3E 1/ENDPLW" \
  "warning: 1 note of other channels left out: channel 5 plays (--voices lists them; --channel, --track choose)
note: the tune is channel 5: mean pitch 63.0, 1.00 notes at once, 100% of the time"
# Notes above the six octaves: the tune goes down an octave, and the one
# note still out of range is moved by octaves.
add out_of_range "" "$head0
1, 0, Note_on_c, 0, 110, 100
1, 2, Note_off_c, 0, 110, 0
1, 2, Note_on_c, 0, 112, 100
1, 4, Note_off_c, 0, 112, 0
1, 4, Note_on_c, 0, 20, 100
1, 6, Note_off_c, 0, 20, 0
1, 6, End_track
$tail0" "SPEED FAST/6D 1/6E 1/1G+ 1/ENDPLW" \
  "warning: the tune is played 1 octave down to fit the player's octaves (--transpose chooses)
warning: 1 note moved by octaves into 65-3951 Hz (the player's six octaves)"
add transpose "--transpose -3" "${csvs[2]}" "SPEED HYPERSLOW/3F+ 1/3G+ 2/ENDPLW" ""
# A delta of 2^28 - 1 MIDI ticks at 1 tick a quarter of 1 us: 268.4 s of
# silence (4887 timer ticks), then a note of 0.1 s.
add huge_delta "" "0, 0, Header, 0, 1, 1
1, 0, Start_track
1, 0, Tempo, 1
1, 268435455, Note_on_c, 0, 60, 100
1, 268535455, Note_off_c, 0, 60, 0
1, 268535455, End_track
$tail0" "SPEED HYPERFAST/P 4887/3C 2/ENDPLW" ""
add short_notes "" "$head0
1, 0, Tempo, 10000
1, 0, Note_on_c, 0, 60, 100
1, 1, Note_off_c, 0, 60, 0
1, 1, Tempo, 9447169
1, 1, Note_on_c, 0, 62, 100
1, 7, Note_off_c, 0, 62, 0
1, 7, End_track
$tail0" "SPEED HYPERSLOW/3D 1/ENDPLW" \
  "warning: 1 note shorter than half a timer tick left out"
# 0.3 s: the first tick from 0.3 s on is tick 6 (5.46); the file is read
# only up to there.
add cut "--seconds 0.3" "${csvs[0]}" "SPEED HYPERSLOW/3G 1/ENDPLW" \
  "warning: 2 notes of other voices left out (chords)
note: the tune is cut at 6 ticks (--seconds): the MIDI file is read no further"

for i in "${!names[@]}"; do
  n=${names[$i]}
  check "$n: csvmidi" csvmidi - "$n.mid" 2>"$n.csv.err" <<<"${csvs[$i]}"
  # shellcheck disable=SC2086
  out=$("$DEZAZUR" --list ${options[$i]} "$n.mid" 2>"$n.err")
  expect_eq "midi $n: the statements" "${wants[$i]}" "$(statements <<<"$out")"
  expect_eq "midi $n: the diagnostics" "${warns[$i]}" "$(warnings <"$n.err")"
done
# Running status (csvmidi's way) and every status byte written out read alike.
printf '%s\n' "${csvs[0]}" | csvmidi -x - expanded.mid
expect_eq "midi running status: the same statements expanded" \
  "$("$DEZAZUR" --list chords.mid 2>/dev/null)" \
  "$("$DEZAZUR" --list expanded.mid 2>/dev/null | sed 's/^; EXPANDED.MID/; CHORDS.MID/')"
check "csvmidi -x writes a longer file" [ "$(wc -c <expanded.mid)" -gt "$(wc -c <chords.mid)" ]

# ---- broken MIDI bytes: one clear error, exit code 1, nothing written ----
mkdir broken && cd broken || exit 1
printf 'MThd\0\0\0\6\0\0\0\1\0\0' >division0.mid
printf 'MThd\0\0\0\6\0\3\0\1\0\x60' >format3.mid
printf 'MThd\0\0\0\6\0\0\0\1\0\x60' >no_track.mid
printf 'MThd\0\0\0\6\0\0\0\1\0\x60MTrk\0\0\0\4\0\xFF\x2F\0' >no_notes.mid
printf 'MThd\0\0\0\6\0\0\0\1\0\x60MTrk\0\0\0\x10\0\x90\x3C\x40\x10\x3E\x40\x10\xF4' >cut.mid
whats=(division0 format3 no_track no_notes)
errors=("the division of 0 ticks a quarter note is broken" "MIDI format 3 is none of 0, 1 and 2"
        "the MIDI file holds no track" "the MIDI file holds no notes")
for i in "${!whats[@]}"; do
  err=$("$DEZAZUR" --compile "${whats[$i]}.mid" 2>&1 >/dev/null)
  expect_eq "${whats[$i]}.mid: exit code" 1 "$?"
  expect_eq "${whats[$i]}.mid: the error" "${whats[$i]}.mid: error: ${errors[$i]}" \
    "$(warnings <<<"$err" | sed "s/^/${whats[$i]}.mid: /")"
done
# A track cut short and a byte that begins no event: the notes up to there.
out=$("$DEZAZUR" --list cut.mid 2>err.txt)
# (96 a quarter at 120 a minute: a MIDI tick of 5208 us; both notes sound to
# the break, at MIDI tick 32: timer ticks 0, 2 and 3.)
expect_eq "cut.mid: the notes before the break" "SPEED HYPERFAST/3C 2/3D 1/ENDPLW" \
  "$(statements <<<"$out")"
expect_eq "cut.mid: the warnings" "warning: track 1 is broken at byte 29: the rest of it is left out" \
  "$(warnings <err.txt)"
expect_eq "broken files: nothing written" "" "$(ls -A | grep -vE '\.mid$|err.txt$')"
cd .. || exit 1

# ---- the round trip: --render x.mid, then x.mid as the source plays the same ----
# The trace reduced to what is heard: the tick, playing or not, the tone,
# and whether a note is struck at that tick (the phase before it ran out).
heard() { awk '{ print $1, $4, $6, (NR == 1 || last == 0) && $6 != "off"; last = $3 }'; }
# Generated tunes: notes of all six octaves, pauses, speeds, REPEAT blocks
# and a register loop, from a fixed seed.
# (RANDOM is read only here, never in a subshell, which would seed its own.)
RANDOM=23
speeds=(HYPERFAST FAST NORMAL SLOW SLOWEST HYPERSLOW)
letters=(C D E F G A B H)
for g in 1 2 3 4 5; do
  {
    echo "SPEED ${speeds[g - 1]}"
    echo "MOV X1 2"
    echo ":TOP"
    for _ in $(seq 40); do
      case $((RANDOM % 8)) in
        0) echo "P $((RANDOM % 5))" ;;
        1) echo "SPEED ${speeds[RANDOM % 6]}" ;;
        2) echo "REPEAT $((RANDOM % 3))"; echo "$((RANDOM % 6 + 1))C $((RANDOM % 3 + 1))"
           echo "$((RANDOM % 6 + 1))G+ 1"; echo "ENDREP" ;;
        *) sharp=""; ((RANDOM % 3)) || sharp=+
           echo "$((RANDOM % 6 + 1))${letters[RANDOM % 8]}$sharp $((RANDOM % 9))" ;;
      esac
    done
    echo "DEC X1"
    echo "JNZ X1 :TOP"
    echo "ENDPLW"
  } >"generated_$g.mus"
done
cp "$SRC"/examples/*.mus .
unrolled=0 folded=0
for tune in *.mus; do
  t=${tune%.mus}
  check "$tune: the MIDI render" "$DEZAZUR" -q --render "$t.mid" "$tune"
  # --legato: a note struck again without a rest (an off and an on at one
  # tick) joins the one before, as the .MUS source plays it.
  trace=$("$DEZAZUR" --trace 12000 --legato "$t.mid" 2>/dev/null | heard)
  # As long as the import plays (a tune for ever is rendered for 600 s).
  ticks=$(awk '$2 == 1' <<<"$trace" | wc -l)
  expect_eq "round trip $t: the same tone on every tick" \
    "$("$DEZAZUR" --trace "$ticks" "$tune" 2>/dev/null | heard)" "$(head -n "$ticks" <<<"$trace")"
  phases=$("$DEZAZUR" --list "$t.mid" 2>/dev/null | sed -n 's/^; phases: \([0-9]*\) (\([0-9]*\) without.*/\1 \2/p')
  folded=$((folded + ${phases% *})) unrolled=$((unrolled + ${phases#* }))
done
echo "round trip: $(ls *.mus | wc -l) tunes, $unrolled phases unrolled, $folded folded"

# ---- every mode on an import ----
cp frere_jacques.mid song.mid
"$DEZAZUR" -q --compile song.mid
expect_eq "--compile song.mid: the .PLW beside it" "$("$DEZAZUR" -q --list song.mid | "$DEZAZUR" -q --compile - | od -An -tx1)" \
  "$(od -An -tx1 <song.plw)"
"$DEZAZUR" -q --pas song.mid
expect_eq "--pas song.mid: the program beside it" 1 "$(ls song.pas | wc -l)"
"$DEZAZUR" -q --list song.mid >song.mus
expect_eq "--list song.mid: a source that compiles to the same phases" \
  "$(od -An -tx1 <song.plw)" "$("$DEZAZUR" -q --compile - <song.mus | od -An -tx1)"
expect_eq "--compile --map song.mid: the map of the source made" \
  "$(sed -n 's/^\([0-9]*\) \([0-9]*\) \(.*\)/\3/p' <(cd . && "$DEZAZUR" -q --compile --map song.mid) | head -3)" \
  "$(grep -v '^;' song.mus | head -3 | sed 's/^ *//')"
expect_eq "standard input by its bytes" "$("$DEZAZUR" -q --list song.mid | statements)" \
  "$("$DEZAZUR" -q --list - <song.mid | statements)"
cp song.mid song.bin
expect_eq "a name of no known extension by its bytes" "$("$DEZAZUR" -q --list song.mid | statements)" \
  "$("$DEZAZUR" -q --list song.bin | statements)"
err=$("$DEZAZUR" --trace 1 song.mid 2>&1 >/dev/null)
expect_eq "the log names the original file" "- Opening SONG.MID
- Reading MIDI File.
- Pass 1: Building Label Table.
- Pass 2: Building Code.
- Ready." "$err"
# 5 s: ticks 0 .. 91 (tick 92 begins at 5.053 s), as the render stops.
expect_eq "--seconds cuts the import in the trace" 92 \
  "$("$DEZAZUR" -q --trace 200 --seconds 5 song.mid | awk '$4 == 1' | wc -l)"
expect_eq "--seconds cuts the import in the listing" "; time: 5.1 s, every start and end on the nearest timer tick" \
  "$("$DEZAZUR" -q --list --seconds 5 song.mid | grep '^; time')"
out=$(printf 'Q' | timeout 20 "$DEZAZUR" song.mid 2>&1)
expect_eq "the console on an import: exit code" 0 "$?"
expect_eq "the console on an import: its log" 1 "$(grep -c '^- Reading MIDI File.$' <<<"$out")"
# --watch: a save of the MIDI file is imported and compiled again (its .PLW
# becomes the new tune's).
"$DEZAZUR" -q --compile -o fj.plw frere_jacques.mid
cp demo.mid w.mid
{
  for _ in $(seq 300); do [ -f w.plw ] && break; sleep 0.1; done
  cp frere_jacques.mid w.tmp && mv w.tmp w.mid
  for _ in $(seq 300); do cmp -s w.plw fj.plw && break; sleep 0.1; done
  printf 'Q'
} | timeout 60 "$DEZAZUR" --watch w.mid >/dev/null 2>&1
check "--watch w.mid: the save is compiled" cmp -s w.plw fj.plw
# A line end or Ctrl-Z in the file's name or the ringtone's is no end of the
# header's comments: nothing of them compiles.
odd=$(printf 'odd\n4C 9.rtttl')
printf 'a\n4C 100\x1a:d=4,o=5,b=100:c' >"$odd"
expect_eq "control characters in the names: comments still" "SPEED HYPERFAST/4C 11/ENDPLW" \
  "$("$DEZAZUR" -q --list "$odd" | statements)"

# ---- the options ----
err=$("$DEZAZUR" --list --channel 2 demo.mus 2>&1 >/dev/null)
expect_eq "--channel on a .MUS source: exit code" 1 "$?"
expect_eq "--channel on a .MUS source: the error" "demo.mus: error: --channel is for a MIDI file" "$(grep error <<<"$err")"
err=$("$DEZAZUR" --list --seconds 3 demo.mus 2>&1 >/dev/null)
expect_eq "--seconds on a .MUS source outside --render" \
  "demo.mus: error: --seconds is for a tune from elsewhere (MIDI, ABC, RTTTL, PLAY)" "$(grep error <<<"$err")"
"$DEZAZUR" -q --render x.wav --seconds 1 demo.mus
expect_eq "--seconds on a .MUS source in --render" 0 "$?"
for bad in "--channel 0" "--channel 17" "--track 0" "--tune 0" "--transpose 200"; do
  # shellcheck disable=SC2086
  "$DEZAZUR" --list $bad song.mid >/dev/null 2>&1
  expect_eq "$bad: a command-line error" 2 "$?"
done
err=$("$DEZAZUR" -q --list song.mid 2>&1 >/dev/null)
expect_eq "-q: no warnings" "" "$err"
"$DEZAZUR" -Werror --compile chords.mid 2>/dev/null
expect_eq "-Werror: an import's warning fails the compile" 1 "$?"
err=$("$DEZAZUR" --list --track 3 chords.mid 2>&1 >/dev/null)
expect_eq "--track past the tracks" "chords.mid: error: --track 3: the file has 1 track" "$(grep error <<<"$err")"

# ---- the table's limit: the tune that does not fit says how much does ----
{
  echo '0, 0, Header, 0, 1, 172'; echo '1, 0, Start_track'; echo '1, 0, Tempo, 9447169'
  for i in $(seq 0 2199); do
    pitch=$((48 + ((i * 2654435761) >> 9) % 37))
    echo "1, $((i * 2)), Note_on_c, 0, $pitch, 100"
    echo "1, $((i * 2 + 1)), Note_off_c, 0, $pitch, 0"
  done
  echo "1, 4400, End_track"; echo '0, 0, End_of_file'
} | csvmidi - long.mid
err=$("$DEZAZUR" --compile long.mid 2>&1 >/dev/null)
expect_eq "a tune past the table: exit code" 1 "$?"
expect_eq "a tune past the table: the error" \
  "long.mid: error: the tune needs 2410 phases, folded into REPEAT blocks (4402 unrolled): more than the table's 2000; take a part with --seconds S (--seconds 200 fits)" \
  "$(grep error <<<"$err")"
"$DEZAZUR" -q --compile --seconds 200 long.mid
expect_eq "--seconds takes the part that fits" 0 "$?"
"$DEZAZUR" -q --compile --seconds 201 long.mid 2>/dev/null
expect_eq "--seconds: one more second does not fit" 1 "$?"

# ---- the edges: the default limit, no extension, no tune, a voice asked for ----
# An import is cut at 600 s by default, as a render is: a note at 700 s is
# left out with a note on it.
{
  echo '0, 0, Header, 0, 1, 172'; echo '1, 0, Start_track'; echo '1, 0, Tempo, 9447169'
  echo '1, 0, Note_on_c, 0, 60, 100'; echo '1, 10, Note_off_c, 0, 60, 0'
  echo '1, 12745, Note_on_c, 0, 62, 100'; echo '1, 12755, Note_off_c, 0, 62, 0'
  echo '1, 12755, End_track'; echo '0, 0, End_of_file'
} | csvmidi - late.mid
err=$("$DEZAZUR" --compile late.mid 2>&1 >/dev/null)
expect_eq "an import cut at 600 s" \
  "late.mid: note: the tune is cut at 10924 ticks (--seconds): the MIDI file is read no further" \
  "$(grep 'note:' <<<"$err")"
# A MIDI file of no extension is known by its bytes.
cp song.mid songfile
expect_eq "a MIDI file of no extension" "$("$DEZAZUR" -q --list song.mid | statements)" \
  "$("$DEZAZUR" -q --list songfile | statements)"
# What is no tune is refused: exit code 1, one error, no 0-second render.
gzip -c song.mid >song.gz
"$DEZAZUR" -q --render demo.beep demo.mus
"$DEZAZUR" -q --render demo.grub demo.mus
for notune in song.gz demo.beep demo.grub; do
  err=$("$DEZAZUR" --render notune.wav "$notune" 2>&1 >/dev/null)
  expect_eq "$notune: no tune: exit code" 1 "$?"
  check "$notune: no tune: the reason" grep -q "error: this is no tune" <<<"$err"
  check "$notune: no tune: nothing written" [ ! -e notune.wav ]
done
# A voice asked for leaves the others out by intent: -Werror passes.
"$DEZAZUR" -q -Werror --compile --channel 2 drums_never.mid
expect_eq "--channel: the others left out is no warning" 0 "$?"
# --voices lists every voice, the one played marked.
expect_eq "--voices" "track channel  notes  range     at-once  program                   name
    1       2      1  G4-G4           1  -                           <- the tune
    1      10      2  C2-D2           1  -                         " "$("$DEZAZUR" --voices drums_never.mid)"
"$DEZAZUR" --voices demo.mus 2>/dev/null
expect_eq "--voices of no MIDI file: exit code" 1 "$?"

finish
