# The command line as a user types it: options before or after the source
# name, one source a run, the name looked for in the missing file's
# diagnostic, a name ending in a dot, -o to a device, the begin point of a
# batch mode as the tune sounds there, --once, and the render's word on tones
# its rate cannot carry.
source "$(dirname "$0")/lib.sh"
cd "$WORK" || exit 1
cp "$SRC/examples/demo.mus" demo.mus
printf '4C 1\r\n4E 1\r\nENDPLW\r\n' >melody.mus

# command-line | exit code | a line standard error must hold ("" for none)
rows=(
  "--compile a.mus b.mus|2|dezazur: one source file at a time: b.mus after a.mus (see dezazur --help)"
  "a.mus b.mus|2|dezazur: one source file at a time: b.mus after a.mus (see dezazur --help)"
  "melody --compile -q|0|"
  "melody --bogus|2|dezazur: unknown option --bogus (see dezazur --help)"
  "--compile nothere|1|nothere.mus: error: file not found"
  "--compile NoThere|1|NoThere.MUS: error: file not found"
  "--compile -q -o /dev/null melody|0|"
  "--trace 5 --begin 2 --once melody|0|"
  "--trace 5 --once melody|0|"
  "--once melody|2|dezazur: --once does nothing in the console run (see dezazur --help)"
)
for row in "${rows[@]}"; do
  IFS='|' read -r args code line <<<"$row"
  # shellcheck disable=SC2086
  err=$("$DEZAZUR" $args 2>&1 >/dev/null </dev/null)
  expect_eq "$args: exit code" "$code" "$?"
  if [ -n "$line" ]; then
    check "$args: no line \"$line\" in: $err" grep -qxF -- "$line" <<<"$err"
  fi
done

# Options after the name count: two seconds, not the whole tune.
err=$("$DEZAZUR" --render out.wav melody --seconds 0.1 2>&1 >/dev/null)
expect_eq "--render out.wav melody --seconds 0.1" "rendered 0.1 s to out.wav: stopped after 0.1 s (the tune plays on)" \
  "$(tail -n 1 <<<"$err")"
# ... and a mode after the name is that mode, not the console.
rm -f melody.plw
"$DEZAZUR" melody.mus --compile -q </dev/null
check "melody.mus --compile: no melody.plw" [ -s melody.plw ]

# "NAME." is NAME without an extension, the DOS way.
printf '4C 1\nENDPLW\n' >song
expect_eq "song.: compiles the file song" "0 yes" \
  "$("$DEZAZUR" --compile -q song. </dev/null; echo "$? $([ -s song.plw ] && echo yes)")"

# -o /dev/null: written in place, nothing else touched.
expect_eq "-o /dev/null: /dev/null is still the device" "character special file" \
  "$(stat -c %F /dev/null)"

# README's example: from :TOP as the tune sounds there, FAST (speed 2), and
# the loop twice, then the end (36 ticks a round).
trace=$("$DEZAZUR" --trace 80 --begin :TOP demo.mus 2>/dev/null)
expect_eq "--begin :TOP: FAST from the first tick" "1 3 7 1 2 522 8" "$(sed -n 1p <<<"$trace")"
expect_eq "--begin :TOP: the end after two rounds" "73 9 0 0 2 off 14" "$(sed -n 73p <<<"$trace")"
# A range once: --render part.wav --begin B --end E --once ends there.
err=$("$DEZAZUR" --render part.wav --begin 3 --end 6 --once demo.mus 2>&1 >/dev/null)
expect_eq "--once: the range once" "rendered 2.0 s to part.wav: the play range ended" "$(tail -n 1 <<<"$err")"
# A range once that holds the end phase ends with the tune.
err=$("$DEZAZUR" --render part.wav --begin 3 --once demo.mus 2>&1 >/dev/null)
expect_eq "--once: a range to the end phase" "the tune ended" "$(tail -n 1 <<<"$err" | sed 's/.*: //')"
err=$("$DEZAZUR" --trace 5 --begin 10 --end 11 melody.mus 2>&1 >/dev/null)
expect_eq "a begin outside the tune" 2 "$?"

# --rate 8000 cannot carry the top of octave 6: said, and the file still made.
printf '6A 1\n6B 1\n6H 1\nENDPLW\n' >top.mus
err=$("$DEZAZUR" --render top.wav --rate 8000 top.mus 2>&1 >/dev/null)
expect_eq "--rate 8000: exit code" 0 "$?"
check "--rate 8000: no warning in: $err" grep -qxF "dezazur: warning: --rate 8000 carries tones up to 3600 Hz: 6B (3729 Hz), 6H (3951 Hz) will hardly sound (a rate of 8780 or more carries them)" \
  <<<"$err"
err=$("$DEZAZUR" --render top.wav top.mus 2>&1 >/dev/null)
check "48000 Hz carries octave 6: $err" ! grep -q warning <<<"$err"
# The batch road: the program needs no terminal, sound or maths library, and a run
# loads only what it uses: libsndfile for an audio file, ncursesw never but
# for the full-screen console (a headless console run loads it neither).
needed=$(readelf -d "$DEZAZUR" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | tr '\n' ' ')
check "dezazur needs a terminal, sound or maths library: $needed" ! \
  grep -qE 'curses|tinfo|SDL|sndfile|asound|libm\.' <<<"$needed"
# The host libraries a run loaded (LD_DEBUG=files names every one).
host_libraries() {
  # shellcheck disable=SC2086
  LD_DEBUG=files "$DEZAZUR" "$@" 2>&1 >/dev/null | grep -oE 'file=lib(ncursesw|tinfo|SDL2|sndfile|asound)[^ ]*' |
    sed 's/^file=//' | sort -u | tr '\n' ' ' | sed 's/ $//'
}
# command-line | the host libraries it loads
rows=(
  "--version|"
  "--compile -q melody|"
  "--list melody|"
  "--trace 5 --once melody|"
  "--render melody.mid melody|"
  "--render melody.flac melody|libsndfile.so.1"
)
for row in "${rows[@]}"; do
  IFS='|' read -r args want <<<"$row"
  # shellcheck disable=SC2086
  expect_eq "$args: the host libraries loaded" "$want" "$(host_libraries $args </dev/null)"
done
check "the headless console loads ncursesw" ! grep -qE 'ncursesw|tinfo' \
  <<<"$(printf 'Q' | SDL_AUDIODRIVER=dummy host_libraries melody)"
finish
