# Tunes in and out through the real binary: a .PLW file as the source of
# every mode, the listing back to a source that compiles to the same bytes,
# the MIDI file read back by a real reader (midicsv) against the trace, and
# the pipes: a source from standard input, data to standard output, the log
# always on standard error.
source "$(dirname "$0")/lib.sh"
export SDL_AUDIODRIVER=dummy
command -v midicsv >/dev/null ||
  fail "midicsv is missing: run tools/install-deps.sh (Debian package midicsv)"
cd "$WORK" || exit 1
for f in "$SRC"/examples/*.mus; do cp "$f" .; done
listing() { ls -A "${1:-.}" | LC_ALL=C sort; }

# ---- the log on standard error, data on standard output ----
out=$("$DEZAZUR" --compile demo.mus 2>"$WORK/err.txt")
expect_eq "--compile: nothing on standard output" "" "$out"
# The compile's diagnostics ("FILE:LINE:COLUMN: KIND: TEXT") follow the log.
expect_eq "--compile: the log on standard error" "- Ready." \
  "$(grep -vE '^[^ ]+: (error|warning|note): ' err.txt | tail -n 1)"

# ---- a .PLW as the source of every mode ----
for tune in *.mus; do check "$tune does not compile" "$DEZAZUR" -q --compile "$tune"; done
for tune in demo frere_jacques greensleeves_forever; do
  # The same but for the last column, the source line: a .PLW has none (0).
  expect_eq "$tune.plw: the same trace as the source" \
    "$("$DEZAZUR" --trace 3000 "$tune.mus" 2>/dev/null | cut -d' ' -f1-6)" \
    "$("$DEZAZUR" --trace 3000 "$tune.plw" 2>/dev/null | cut -d' ' -f1-6)"
  expect_eq "$tune.plw: no source lines" 0 \
    "$("$DEZAZUR" --trace 3000 "$tune.plw" 2>/dev/null | awk '$7 != 0' | wc -l)"
  "$DEZAZUR" -q --render "$tune-mus.wav" --seconds 20 "$tune.mus"
  "$DEZAZUR" -q --render "$tune-plw.wav" --seconds 20 "$tune.plw"
  check "$tune.plw: the render differs from the source's" cmp -s "$tune-mus.wav" "$tune-plw.wav"
done
err=$("$DEZAZUR" --trace 1 demo.plw 2>&1 >/dev/null)
expect_eq "demo.plw: the log of a load" "- Opening DEMO.PLW
- Loading Phase Table.
- Ready." "$err"
mkdir pas && cp demo.plw pas/
"$DEZAZUR" -q --pas pas/demo.plw
expect_eq "--pas on a .PLW: exit code" 0 "$?"
expect_eq "--pas on a .PLW: the program beside it" "demo.pas
demo.plw" "$(listing pas)"
out=$(printf '\r' | timeout 20 "$DEZAZUR" demo.plw 2>"$WORK/err.txt")
expect_eq "the console on a .PLW: exit code" 0 "$?"
expect_eq "the console on a .PLW: standard error" "" "$(cat err.txt)"

# ---- bad .PLW files: one clear line, exit code 1, nothing written ----
header=$'\x09PLIMAFILE\x041.10'
mkdir bad && cd bad || exit 1
: >empty.plw
printf '%s' "$header" >header_only.plw
printf '\x09PLIMAFILA\x041.10\0\0\0\0' >magic.plw
printf '\x09PLIMAFILE\x041.00\0\0\0\0' >version.plw
printf '%s\0\0\0\0\4\1' "$header" >size.plw
{ printf '%s' "$header"; head -c $((4 * 2002)) /dev/zero; } >phases2001.plw
whats=(empty header_only magic version size phases2001)
lines=("is no PLIMAFILE 1.10 file" "has a broken length of 15 bytes" "is no PLIMAFILE 1.10 file"
       "is no PLIMAFILE 1.10 file" "has a broken length of 21 bytes" "holds more than 2000 phases")
before=$(listing)
for i in "${!whats[@]}"; do
  w=${whats[$i]}
  for mode in "--trace 5" "--render $w.wav" "--render $w.mid" "--pas" "--list"; do
    # shellcheck disable=SC2086
    out=$("$DEZAZUR" $mode "$w.plw" 2>"$WORK/err.txt")
    expect_eq "$w.plw, $mode: exit code" 1 "$?"
    expect_eq "$w.plw, $mode: the error" "! ERROR: File ${w^^}.PLW ${lines[$i]}" "$(tail -n 1 "$WORK/err.txt")"
    expect_eq "$w.plw, $mode: nothing on standard output" "" "$out"
  done
done
expect_eq "bad files: nothing written" "$before" "$(listing)"
cd .. || exit 1

# Foreign phases (octave 7, note 0 and 13, code 15, a jump past the table)
# play as the player plays them, and the listing says what it cannot write.
# At speed NORMAL each phase of length 1 lasts 3 ticks.
printf '%s\0\0\0\0\7\1\1\0\4\0\1\0\4\x0d\1\0\0\x0f\1\0\0\4\xd0\7\4\1\1\0\0\1\0\0' "$header" >foreign.plw
trace=$("$DEZAZUR" --trace 16 foreign.plw 2>/dev/null)
expect_eq "foreign phases: silent for their length, then the note and the end" \
  "off off off off off off off off off off off off 522 522 522 off" "$(awk '{print $6}' <<<"$trace" | tr '\n' ' ' | sed 's/ $//')"
list=$("$DEZAZUR" --list foreign.plw 2>"$WORK/err.txt")
expect_eq "foreign phases: the listing's exit code" 0 "$?"
expect_eq "foreign phases: five warnings" 5 "$(grep -c '^dezazur: warning: phase' err.txt)"
expect_eq "foreign phases: five comments" 5 "$(grep -c 'no statement compiles to it' <<<"$list")"

# ---- the listing compiles back to the same bytes ----
mkdir listed
for tune in *.mus; do
  name=${tune%.mus}
  "$DEZAZUR" --list "$name.plw" >"listed/$name.mus" 2>"$WORK/err.txt"
  expect_eq "$tune: the listing's exit code" 0 "$?"
  expect_eq "$tune: no warning" "" "$(grep warning err.txt)"
  "$DEZAZUR" -q --compile "listed/$name.mus"
  check "$tune: the listing does not compile back to its .PLW" cmp -s "$name.plw" "listed/$name.plw"
done

# ---- MIDI: midicsv reads the file; its notes are the trace's tones ----
# midi_vs_trace TUNE: the MIDI events, tick by tick, against the trace of as
# many ticks as the tune plays (ENDPLW ends it).
midi_vs_trace() {
  local tune=$1
  "$DEZAZUR" -q --render "$tune.mid" "$tune.mus" || { fail "$tune: no MIDI file"; return; }
  check "$tune: midicsv cannot read the file" midicsv "$tune.mid" >"$tune.csv" 2>"$WORK/err.txt"
  expect_eq "$tune: midicsv has nothing to say" "" "$(cat "$WORK/err.txt")"
  # One MIDI tick a timer tick; the quarter note the tune's commonest span
  # (or twice it), its tempo the quarter's ticks in microseconds, rounded.
  local division
  division=$(head -n 1 "$tune.csv" | awk -F', ' '{print $6}')
  expect_eq "$tune: the header (format 0, one track)" "0, 0, Header, 0, 1, $division" \
    "$(head -n 1 "$tune.csv")"
  expect_eq "$tune: the track name" "1, 0, Title_t, \"${tune^^}\"" "$(grep Title_t "$tune.csv")"
  expect_eq "$tune: the tempo" \
    "1, 0, Tempo, $(awk -v d="$division" 'BEGIN { printf "%d", d * 65536e6 / 1193182 + 0.5 }')" \
    "$(grep -m1 Tempo "$tune.csv")"
  # The commonest span from a note's start to the next: a quarter or an eighth.
  check "$tune: the commonest span a quarter or an eighth" awk -F', ' -v d="$division" '
    $3 == "Note_on_c" { if (last != "") n[$2 - last]++; last = $2 }
    END { for (s in n) if (n[s] > most) { most = n[s]; c = s } exit !(d == c || d == 2 * c) }' \
    "$tune.csv"
  expect_eq "$tune: square lead" "1, 0, Program_c, 0, 80" "$(grep Program_c "$tune.csv")"
  local end
  end=$(awk -F', ' '$3 == "End_track" {print $2}' "$tune.csv")
  "$DEZAZUR" --trace $((end + 1)) "$tune.mus" 2>/dev/null >"$tune.trace"
  expect_eq "$tune: the end of track at the tick that stops the tune" "0" \
    "$(tail -n 1 "$tune.trace" | awk '{print $4}')"
  # From the trace: at tick k (line k + 1) a note starts when a phase begins
  # (the tick before left 0 ticks) with a tone, and one stops when a phase
  # begins or playing ends; the note is the nearest to 1193182 / divisor Hz.
  awk 'function note(hz,  d, f) { d = int(1193182 / hz); f = 1193182 / d;
         return int(69 + 12 * log(f / 440) / log(2) + 0.5) }
       BEGIN { left = 0; sounding = -1 }
       { k = $1 - 1
         if (left == 0 || $4 == 0) {
           if (sounding >= 0) { print k, "off", sounding; sounding = -1 }
           if ($6 != "off" && $4 == 1) { sounding = note($6); print k, "on", sounding }
         }
         left = $3 }' "$tune.trace" >"$tune.expected"
  awk -F', ' '$3 == "Note_on_c" {print $2, "on", $5} $3 == "Note_off_c" {print $2, "off", $5}' \
    "$tune.csv" >"$tune.events"
  check "$tune: the MIDI notes are not the trace's tones" same_lines "$tune.expected" "$tune.events"
  check "$tune: no notes" [ -s "$tune.events" ]
}
# same_lines A B: the files are equal; else the first lines that differ.
same_lines() {
  diff -q "$1" "$2" >/dev/null && return 0
  diff "$1" "$2" | head -10
  return 1
}
for tune in demo frere_jacques ode_to_joy mountain_king twinkle_six_octaves minuet_in_g; do
  midi_vs_trace "$tune"
done
# Notation reads it: midi2abc (abcmidi) finds the tempo and the quarter
# notes of Frere Jacques, each of its 8 ticks (C D E C: "c2 d2 e2 c2" at
# its L:1/8, the last shortened by a tick for the rest that strikes the
# next C anew).
if command -v midi2abc >/dev/null; then
  abc=$(midi2abc frere_jacques.mid 2>/dev/null)
  expect_eq "midi2abc: the tempo" "Q:1/4=137" "$(grep '^Q:' <<<"$abc")"
  check "midi2abc: the first bar's notes" grep -q '^c2 d2 e2' <<<"$abc"
else
  fail "midi2abc is missing: run tools/install-deps.sh (Debian package abcmidi)"
fi
# A tune that plays for ever stops at the limit of seconds: 10 s are the
# ticks 0..182 (tick 183 begins at 10.05 s).
"$DEZAZUR" -q --render forever.mid --seconds 10 greensleeves_forever.mus
expect_eq "forever: the end of track at the limit" "1, 183, End_track" \
  "$(midicsv forever.mid | grep End_track)"
"$DEZAZUR" -q --render again.mid --seconds 10 greensleeves_forever.mus
check "the MIDI bytes differ between two renders" cmp -s forever.mid again.mid

err=$("$DEZAZUR" -q --render nowhere/x.mid demo.mus 2>&1)
expect_eq "a MIDI file that cannot be written: exit code" 1 "$?"
case "$err" in "dezazur: cannot write nowhere/x.mid: "*) ;; *) fail "no reason given: $err" ;; esac

# ---- pipes ----
for format in wav flac ogg; do
  "$DEZAZUR" -q --render "named.$format" --seconds 30 demo.mus
  cat demo.mus | "$DEZAZUR" -q --render - --format "$format" --seconds 30 - >"piped.$format"
  expect_eq "piped $format: exit code" 0 "$?"
  check "piped $format: the bytes differ from the named render" cmp -s "named.$format" "piped.$format"
done
# Through a pipe, which cannot go back: the render streams. A WAV's RIFF and
# data sizes are those of a stream of unknown length, the samples the named
# file's; a FLAC's head leaves the length and checksum unknown (the STREAMINFO
# block, bytes 9..42), its frames the named file's; Ogg is the named file.
for format in wav flac ogg; do
  "$DEZAZUR" -q --render - --format "$format" --seconds 30 demo.mus | cat >"pipe.$format"
done
expect_eq "WAV through a pipe: the sizes unknown" "ffffffff ffffffff" \
  "$(od -An -tx4 -j4 -N4 pipe.wav | tr -d ' ') $(od -An -tx4 -j40 -N4 pipe.wav | tr -d ' ')"
expect_eq "WAV through a pipe: the samples" "$(tail -c +45 named.wav | cksum)" \
  "$(tail -c +45 pipe.wav | cksum)"
expect_eq "FLAC through a pipe: the length unknown" "0000000000" \
  "$(od -An -tx1 -j21 -N5 pipe.flac | tr -d ' ' | sed 's/^\(.\)/0/')"
expect_eq "FLAC through a pipe: the frames" "$(tail -c +43 named.flac | cksum)" \
  "$(tail -c +43 pipe.flac | cksum)"
check "Ogg through a pipe: the bytes differ from the named render" cmp -s named.ogg pipe.ogg
# A loop's tags reach a streamed render too: WAV's smpl chunk, the FLAC and
# Ogg comments.
for format in wav flac ogg; do
  "$DEZAZUR" -q --render "loop.$format" --loop greensleeves_forever.mus
  "$DEZAZUR" -q --render - --format "$format" --loop greensleeves_forever.mus |
    cat >"loop-pipe.$format"
done
expect_eq "--loop: the named WAV's smpl chunk before its data" "smpl" \
  "$(tail -c +37 loop.wav | head -c 4)"
expect_eq "--loop through a pipe: the WAV's smpl chunk" \
  "$(tail -c +37 loop.wav | head -c 68 | od -An -tx1)" \
  "$(tail -c +37 loop-pipe.wav | head -c 68 | od -An -tx1)"
expect_eq "--loop through a pipe: the FLAC's comments" \
  "LOOPSTART=421827 LOOPLENGTH=2530962" \
  "$(grep -ao 'LOOP[A-Z]*=[0-9]*' loop-pipe.flac | tr '\n' ' ' | sed 's/ $//')"
check "--loop through a pipe: the Ogg bytes differ from the named render" \
  cmp -s loop.ogg loop-pipe.ogg
# The render holds no copy of its own: with a file size limit of 2 MB (which
# a pipe does not know) a 600 s render still goes through whole, and a long
# render's peak memory is a short one's.
for format in wav flac ogg; do
  bytes=$( (
    ulimit -f 2048
    "$DEZAZUR" -q --render - --format "$format" --seconds 600 greensleeves_forever.mus | wc -c
  ) 2>&1)
  check "$format: a 600 s render through a pipe under a 2 MB file limit gave: $bytes" \
    [ "$(printf '%s' "$bytes" | tr -d 0-9)" = "" -a "${bytes:-0}" -gt 2097152 ]
done
peak_kb() {
  /usr/bin/time -f %M "$DEZAZUR" -q --render - --format "$1" --seconds "$2" \
    greensleeves_forever.mus 2>&1 >/dev/null | tail -n 1
}
# The short run's output already fills the 1 MiB piece the render writes
# in (Ogg's 10 s make 100 KB: its 120 s make 1.2 MB), so what the long run
# holds on top is what grows with the length.
for run in "wav 10 6000" "flac 10 1200" "ogg 120 600"; do
  set -- $run
  short=$(peak_kb "$1" "$2")
  long=$(peak_kb "$1" "$3")
  check "$1 through a pipe: $3 s peak at $long KB against $short KB for $2 s" \
    [ "$long" -le $((short + 2048)) ]
done
# -o - writes the .PLW or the .PAS to standard output, as --render - does,
# and makes no file named "-".
mkdir dash && cp demo.mus dash/
(cd dash && "$DEZAZUR" -q --compile -o - demo.mus >../dash.plw)
check "--compile -o -: the .PLW on standard output" cmp -s demo.plw dash.plw
"$DEZAZUR" -q --pas -o named.pas demo.mus
(cd dash && "$DEZAZUR" -q --pas -o - demo.mus >../dash.pas)
check "--pas -o -: the .PAS on standard output" cmp -s named.pas dash.pas
"$DEZAZUR" -q --c -o named.h demo.mus
(cd dash && "$DEZAZUR" -q --c -o - demo.mus >../dash.h)
check "--c -o -: the header on standard output" cmp -s named.h dash.h
expect_eq "-o -: no file named - (--pas saves the .PLW beside the source)" "demo.mus
demo.plw" "$(listing dash)"
expect_eq "--compile --map -o -: a usage error" 2 \
  "$("$DEZAZUR" -q --compile --map -o - demo.mus >/dev/null 2>&1; echo $?)"
"$DEZAZUR" -q --render - --format mid demo.mus >piped.mid
check "--render - --format mid: the bytes differ from the named file" cmp -s demo.mid piped.mid
before=$(listing)
expect_eq "trace from standard input" "$("$DEZAZUR" --trace 100 demo.mus 2>/dev/null)" \
  "$("$DEZAZUR" --trace 100 - <demo.mus 2>"$WORK/err.txt")"
expect_eq "standard input: the log names STDIN" "- Opening STDIN" "$(head -n 1 err.txt)"
expect_eq "standard input: nothing saved" "$before" "$(listing)"
"$DEZAZUR" -q --compile - <demo.mus >stdin.plw
check "--compile -: the .PLW on standard output differs" cmp -s demo.plw stdin.plw
expect_eq "a .PLW from standard input" "$("$DEZAZUR" --list demo.plw 2>/dev/null | tail -n +2)" \
  "$("$DEZAZUR" --list - <demo.plw 2>/dev/null | tail -n +2)"
expect_eq "--render - without --format: exit code" 2 \
  "$("$DEZAZUR" --render - demo.mus >/dev/null 2>&1; echo $?)"
finish
