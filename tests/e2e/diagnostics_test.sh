# The compile's diagnostics from the real binary: on standard error after the
# log, in the GNU form, FILE the source as found on disk, in every batch mode;
# -q keeps only errors, -Werror fails the compile on a warning; the log stays
# as it is. And --compile --map.
source "$(dirname "$0")/lib.sh"
cd "$WORK" || exit 1
mkdir songs
printf '; a tune\nSPEED fats\nREPAET 1\n4C 4\nJMP :TOP\n:TOP\nENDPLW\n' >songs/tune.mus

err=$("$DEZAZUR" --compile SONGS/TUNE 2>&1 >/dev/null)
expect_eq "--compile: exit code" 0 "$?"
expect_eq "--compile: the log, then the diagnostics" "- Opening SONGS/TUNE.MUS
- Pass 1: Building Label Table.
- Pass 2: Building Code.
* Saving SONGS/TUNE.PLW
- Ready.
songs/tune.mus:2:7: warning: unknown speed 'FATS': NORMAL used
songs/tune.mus:3:1: warning: unknown statement 'REPAET': line skipped" "$err"

# Every batch mode gives them, after its log when both share standard error.
for mode in "--pas" "--list" "--trace 1" "--render t.wav"; do
  # shellcheck disable=SC2086
  "$DEZAZUR" $mode songs/tune >/dev/null 2>err.txt
  expect_eq "$mode: exit code" 0 "$?"
  expect_eq "$mode: the diagnostics" 2 "$(grep -c '^songs/tune.mus:[0-9]*:[0-9]*: warning: ' err.txt)"
done
rm -f t.wav

out=$("$DEZAZUR" --compile -q songs/tune 2>err.txt)
expect_eq "-q: exit code" 0 "$?"
expect_eq "-q: nothing" "" "$out$(cat err.txt)"

rm -f songs/tune.plw
"$DEZAZUR" --compile -Werror songs/tune 2>err.txt
expect_eq "-Werror: exit code" 1 "$?"
expect_eq "-Werror: the log's error" "! ERROR: Warnings treated as errors" \
  "$(grep -v ': warning: \|: error: ' err.txt | tail -n 1)"
expect_eq "-Werror: the last diagnostic" "songs/tune.mus: error: warnings treated as errors (-Werror)" \
  "$(tail -n 1 err.txt)"
check "-Werror: a .PLW was written" [ ! -e songs/tune.plw ]

# The compile's error at its word; a file not found under the name given.
printf '4C 4\nJMP :NOWHERE\n' >bad.mus
"$DEZAZUR" --compile -q bad >/dev/null 2>err.txt
expect_eq "error: exit code" 1 "$?"
expect_eq "error: the diagnostic" "bad.mus:2:5: error: label ':NOWHERE' is not defined" "$(tail -n 1 err.txt)"
"$DEZAZUR" --compile -q Missing >/dev/null 2>err.txt
expect_eq "missing: the diagnostic" "Missing.MUS: error: file not found" "$(tail -n 1 err.txt)"

# A piped-in source is named <stdin>.
"$DEZAZUR" --compile -q - <songs/tune.mus >/dev/null 2>err.txt
expect_eq "<stdin>: exit code" 0 "$?"
printf 'JMP :X\n' | "$DEZAZUR" --compile -q - >/dev/null 2>err.txt
expect_eq "<stdin>: the diagnostic" "<stdin>:1:5: error: label ':X' is not defined" "$(tail -n 1 err.txt)"

# The map: phase, line, the statement as written; of a piped-in source too,
# in place of its .PLW.
expect_eq "--map of standard input" "1 1 4C 4" "$(printf '4C 4\n' | "$DEZAZUR" --compile --map -q -)"
expect_eq "--map" "1 2 SPEED fats
2 4 4C 4
3 5 JMP :TOP
4 7 ENDPLW" "$("$DEZAZUR" --compile --map -q songs/tune 2>/dev/null)"

# The trace's last column is the phase's line.
expect_eq "--trace: the line column" "2 2 10 1 3 522 4" \
  "$("$DEZAZUR" --trace 2 --begin @4 songs/tune 2>/dev/null | tail -n 1)"
finish
