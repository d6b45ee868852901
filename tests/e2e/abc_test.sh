# ABC notation in and out through the real binary, against Debian's abcmidi
# and abcm2ps: the import gives the notes abc2midi gives, tick for tick (the
# fixtures and the package's examples that use nothing the import passes
# over); every mode takes an .abc source; --render tune.abc is typeset by
# abcm2ps without an error and played back by abc2midi with every note's
# pitch and, within the largest timing error the render reported, its start.
source "$(dirname "$0")/lib.sh"
export SDL_AUDIODRIVER=dummy
for tool in abc2midi abcm2ps midicsv csvmidi; do
  command -v "$tool" >/dev/null || fail "$tool is missing: run tools/install-deps.sh (abcmidi, abcm2ps, midicsv)"
done
cd "$WORK" || exit 1

# ---- in: the same notes as abc2midi ----
examples=/usr/share/doc/abcmidi/examples
agree=("$SRC"/src/importers/testdata/*.abc)
for e in boys coleraine demo detune; do [ -e "$examples/$e.abc" ] && agree+=("$examples/$e.abc"); done
while read -r line; do
  case $line in
    tunes:*) ;;
    *": abc "*" 0 differ"*) checks=$((checks + 1)) ;;
    *) fail "abc2midi: $line" ;;
  esac
done < <(bash "$SRC/bench/abc_vs_abc2midi.sh" "$DEZAZUR" "${agree[@]}")

# ---- every mode on an .abc source, --tune and --voice ----
cp "$SRC"/src/importers/testdata/*.abc .
check "--compile an .abc" "$DEZAZUR" -q --compile reel_repeats.abc
check "--render an .abc" "$DEZAZUR" -q --render reel.wav reel_repeats.abc
expect_eq "--trace an .abc: the first tone" "1 1" "$("$DEZAZUR" --trace 1 reel_repeats.abc 2>/dev/null | cut -d' ' -f1,4)"
expect_eq "--list: the header" "; an ABC tune X:1 'The Test Reel'" \
  "$("$DEZAZUR" -q --list reel_repeats.abc | sed -n 2p)"
expect_eq "--tune 2" "; an ABC tune X:2 'Second Tune'" "$("$DEZAZUR" -q --list --tune 2 two_voices.abc | sed -n 2p)"
expect_eq "the first voice by default" "; an ABC tune X:1 'Round', voice Tenor of 2 (--voice chooses)" \
  "$("$DEZAZUR" -q --list two_voices.abc | sed -n 2p)"
check "--voice Bass: the low notes" grep -q '^1G ' <("$DEZAZUR" -q --list --voice Bass two_voices.abc)
err=$("$DEZAZUR" --list --voice Alto two_voices.abc 2>&1 >/dev/null)
expect_eq "--voice of no voice: exit code" 1 "$?"
check "--voice of no voice: the voices named" grep -q "the tune's voices are Tenor, Bass" <<<"$err"
cp "$SRC/examples/demo.mus" .
err=$("$DEZAZUR" --list --tune 2 demo.mus 2>&1 >/dev/null)
expect_eq "--tune on a .MUS source" "demo.mus: error: --tune N is for an ABC tune" "$(grep error <<<"$err")"
# By its bytes: an ABC tune on standard input.
expect_eq "standard input by its bytes" "$("$DEZAZUR" -q --list reel_repeats.abc | grep -v '^;')" \
  "$("$DEZAZUR" -q --list - <reel_repeats.abc | grep -v '^;')"

# ---- out: typeset by abcm2ps, played back by abc2midi ----
# onsets FILE.mid: "MS NOTE" of every note-on, through the tempo map.
onsets() {
  midicsv "$1" | awk -F', ' '
    $3 == "Header" { div = $6 }
    $3 == "Tempo" { tt[++nt] = $2; tv[nt] = $4 }
    $3 == "Note_on_c" && $6 > 0 { on[++n] = $2; p[n] = $5 }
    END { for (i = 1; i <= n; i++) { t = on[i]; ms = 0; last = 0; tempo = 500000
            for (k = 1; k <= nt && tt[k] <= t; k++) { ms += (tt[k] - last) * tempo / div / 1000; last = tt[k]; tempo = tv[k] }
            printf "%.3f %d\n", ms + (t - last) * tempo / div / 1000, p[i] } }' | sort -n -s -k1,1
}
for f in "$SRC"/examples/*.mus; do
  name=$(basename "$f" .mus)
  err=$("$DEZAZUR" --render "$name.abc" --seconds 60 "$f" 2>&1 >/dev/null)
  check "$name.abc: the render" [ -s "$name.abc" ]
  ms=$(sed -n 's/^largest timing error \([0-9.]*\) ms (.*)$/\1/p' <<<"$err")
  [ -n "$ms" ] || { fail "$name.abc: no timing error said"; continue; }
  out=$(abcm2ps -q -g "$name.abc" -O "$name.svg" 2>&1)
  expect_eq "$name.abc: abcm2ps has nothing to say" "" "$out"
  check "$name.abc: typeset" [ -s "${name}001.svg" ]
  abc2midi "$name.abc" -o "$name.back.mid" -silent >/dev/null 2>&1
  "$DEZAZUR" -q --render "$name.mid" --seconds 60 "$f"
  # abc2midi starts each note one of its units late (480 a quarter).
  result=$(paste <(onsets "$name.mid") <(onsets "$name.back.mid") | awk -v err="$ms" '
    { if ($2 != $4) { print "note " NR ": " $4 " for " $2; exit }
      d = $3 - $1; if (d < 0) d = -d
      if (d > err + 2) { print "note " NR ": at " $3 " ms for " $1 " ms"; exit } }
    END { if (NR == 0) print "no notes" }')
  expect_eq "$name.abc: abc2midi plays it back within ${ms} ms" "" "$result"
  expect_eq "$name.abc: as many notes" "$(onsets "$name.mid" | wc -l)" "$(onsets "$name.back.mid" | wc -l)"
done

finish
