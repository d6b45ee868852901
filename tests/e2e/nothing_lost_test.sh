# Nothing lost, nothing stuck: a flood of keys, read-only targets, signals and
# size limits while files are written, standard output that cannot be
# written, numbers past 32 bits, names that differ only in case, a byte-order
# mark and FLAC's rates. Each table states what must hold; no file is ever
# left half-written or hidden beside its target.
source "$(dirname "$0")/lib.sh"
export SDL_AUDIODRIVER=dummy
cd "$WORK" || exit 1
cp "$SRC/src/compiler/testdata/demo.mus" tune.mus
# A tune that plays for ever: a render runs to its limit of seconds.
printf 'SPEED hyperfast\n:A\n4C 1\n4E 1\nJMP :A\n' >forever.mus

# The hidden temporary files of the folder (".NAME~dezazur-XXXXXX").
dot_files() { find "${1:-.}" -maxdepth 1 -name '.*~dezazur-??????' | wc -l; }

# ---- a flood of keys: memory stays flat ----
rss_kb() { awk '/^VmRSS/ {print $2}' "/proc/$1/status" 2>/dev/null; }
for feed in yes zero; do
  if [ $feed = yes ]; then
    yes | "$DEZAZUR" tune >/dev/null 2>&1 &
  else
    "$DEZAZUR" tune </dev/zero >/dev/null 2>&1 &
  fi
  pid=$!  # the last of the pipeline: the program
  sleep 10
  rss=$(rss_kb "$pid")
  kill "$pid" 2>/dev/null
  wait 2>/dev/null
  echo "key flood ($feed): RSS after 10 s: ${rss:-?} KB"
  check "key flood ($feed): RSS ${rss:-?} KB after 10 s" test -n "$rss" -a "${rss:-0}" -lt 51200
done

# Standard output that nobody reads (a FIFO held open, never read) while
# the keys make a line each: the lines waiting are bounded.
mkfifo unread
sleep 60 0<>unread &
holder=$!
yes '' | "$DEZAZUR" tune >unread 2>/dev/null &
pid=$!
sleep 3
rss_early=$(rss_kb "$pid")
sleep 10
rss=$(rss_kb "$pid")
kill "$pid" "$holder" 2>/dev/null
wait 2>/dev/null
echo "lines nobody reads: RSS ${rss_early:-?} KB after 3 s, ${rss:-?} KB after 13 s"
check "lines nobody reads: RSS grew from ${rss_early:-?} KB to ${rss:-?} KB" \
  test -n "$rss" -a -n "$rss_early" -a "${rss:-0}" -lt $((${rss_early:-0} + 400))
rm -f unread

# ---- read-only targets are not replaced ----
# As root the program runs as nobody (root may write any file).
if [ "$(id -u)" -eq 0 ]; then
  mkdir bin && cp "$DEZAZUR" bin/dezazur && chmod 755 "$WORK" bin bin/dezazur
  as_user="setpriv --reuid=65534 --regid=65534 --clear-groups $WORK/bin/dezazur"
else
  as_user=$DEZAZUR
fi
# what, the command's options, the read-only file, the line it must say
rows=(
  "--compile|--compile|tune.plw|! ERROR: Cannot write File TUNE.PLW"
  "--pas|--pas|tune.pas|! ERROR: Cannot write File TUNE.PAS"
  "--render|--render song.wav|song.wav|dezazur: cannot write song.wav: the file is read-only"
)
for row in "${rows[@]}"; do
  IFS='|' read -r what opts file line <<<"$row"
  dir="$WORK/ro_${file%%.*}_${file##*.}"
  mkdir -p "$dir" && cp tune.mus "$dir/" && chmod 777 "$dir"
  printf 'the old file' >"$dir/$file" && chmod 444 "$dir/$file"
  for other in tune.plw tune.pas; do
    [ "$other" = "$file" ] || { printf 'old' >"$dir/$other" && chmod 666 "$dir/$other"; }
  done
  # shellcheck disable=SC2086
  out=$(cd "$dir" && $as_user $opts tune 2>&1)
  code=$?
  expect_eq "read-only $file ($what): exit code" 1 "$code"
  expect_eq "read-only $file ($what): the message" 1 "$(grep -cxF -- "$line" <<<"$out")"
  expect_eq "read-only $file ($what): the file untouched" "the old file" "$(cat "$dir/$file")"
  expect_eq "read-only $file ($what): no temporary file" 0 "$(dot_files "$dir")"
done

# ---- signals during a render: nothing hidden left behind ----
# timeout sends one SIGTERM; the second row sends two in a row, the third
# SIGINT then SIGTERM, the fourth SIGHUP.
left=0
tries=0
for how in term term2 int_term hup; do
  for i in $(seq 1 20); do
    "$DEZAZUR" --render long.wav --rate 192000 --seconds 100000 forever >/dev/null 2>&1 &
    pid=$!
    sleep 0.5
    case $how in
      term) kill -TERM "$pid" ;;
      term2) kill -TERM "$pid"; kill -TERM "$pid" ;;
      int_term) kill -INT "$pid"; kill -TERM "$pid" ;;
      hup) kill -HUP "$pid" ;;
    esac
    wait "$pid" 2>/dev/null
    tries=$((tries + 1))
    left=$((left + $(dot_files)))
    rm -f .long.wav~dezazur-??????
  done
done
echo "signals during a render: temporary files left in $left of $tries tries"
expect_eq "signals during a render: temporary files left" 0 "$left"
expect_eq "signals during a render: no target" "" "$(ls long.wav 2>/dev/null)"
# timeout itself, as a user would run it.
for i in $(seq 1 20); do
  timeout 0.5 "$DEZAZUR" --render long.wav --rate 192000 --seconds 100000 forever >/dev/null 2>&1
  left=$((left + $(dot_files)))
done
expect_eq "timeout 0.5 on a render, 20 times: temporary files left" 0 "$left"

# Signals at random moments of .PLW and .PAS saves (a long tune, so the
# saves take their share of the run): the old file or the new one, whole.
for i in $(seq 1 20); do printf '4C 1\n'; done >one.mus
for i in $(seq 1 1999); do printf '4C 1\n'; done >big.mus
printf 'ENDPLW\n' >>big.mus
"$DEZAZUR" --pas big >/dev/null
good_plw=$(md5sum <big.plw)
good_pas=$(md5sum <big.pas)
left=0
for i in $(seq 1 40); do
  for mode in --compile --pas; do
    "$DEZAZUR" "$mode" big >/dev/null 2>&1 &
    pid=$!
    sleep "0.00$((RANDOM % 10))"
    kill -s "$([ $((i % 2)) = 0 ] && echo TERM || echo INT)" "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    left=$((left + $(dot_files)))
  done
done
echo "signals during .PLW/.PAS saves: temporary files left in $left of 80 tries"
expect_eq "signals during saves: temporary files left" 0 "$left"
expect_eq "signals during saves: the .PLW whole" "$good_plw" "$(md5sum <big.plw)"
expect_eq "signals during saves: the .PAS whole" "$good_pas" "$(md5sum <big.pas)"

# ---- the file size limit: a write error with a message ----
out=$(ulimit -f 1000 && "$DEZAZUR" --render capped.wav --seconds 60 forever 2>&1)
code=$?
expect_eq "ulimit -f: exit code (no SIGXFSZ)" 1 "$code"
expect_eq "ulimit -f: the message" "dezazur: cannot write capped.wav: File too large" \
  "$(tail -n 1 <<<"$out")"
expect_eq "ulimit -f: no file, no temporary" "0 0" "$(ls capped.wav 2>/dev/null | wc -l) $(dot_files)"

# ---- standard output that cannot be written ----
# what, command, exit code, the last line on standard error
rows=(
  "--trace to /dev/full|--trace 100 tune|1|dezazur: cannot write standard output: No space left on device"
  "--list to /dev/full|--list tune|1|dezazur: cannot write the listing to standard output"
  "--compile - to /dev/full (the .PLW)|--compile -|1|"
  "--help to /dev/full|--help|1|"
)
for row in "${rows[@]}"; do
  IFS='|' read -r what cmd want line <<<"$row"
  # shellcheck disable=SC2086
  err=$("$DEZAZUR" $cmd 2>&1 >/dev/full <tune.mus)
  code=$?
  expect_eq "$what: exit code" "$want" "$code"
  [ -n "$line" ] && expect_eq "$what: the message" "$line" "$(tail -n 1 <<<"$err")"
done
# A closed standard output stays unusable: no file the program opens takes
# its place, so a render to it fails with its reason, and the console's log
# never lands in the .PLW (run a few times: a race in the past).
err=$("$DEZAZUR" --render - --format wav tune 2>&1 >&-)
expect_eq "--render - with standard output closed: exit code" 1 "$?"
expect_eq "--render - with standard output closed: the message" \
  "dezazur: cannot write standard output: Bad file descriptor" "$(tail -n 1 <<<"$err")"
"$DEZAZUR" --compile tune 2>/dev/null && cp tune.plw compiled.plw
# runs_keep_the_plw: ten console runs with standard output closed, each
# writing the .PLW the compile wrote; else says which run did not.
runs_keep_the_plw() {
  local i
  for i in 1 2 3 4 5 6 7 8 9 10; do
    rm -f tune.plw
    "$DEZAZUR" tune </dev/null >&- 2>/dev/null
    cmp -s tune.plw compiled.plw || { echo "run $i"; return 1; }
  done
}
check "console with standard output closed: a run wrote another .PLW" runs_keep_the_plw
# A closed pipe ends the trace quietly (-q: no log, no warnings of the tune).
err=$( ("$DEZAZUR" -q --trace 100000 tune | head -n 1 >/dev/null) 2>&1)
expect_eq "--trace into a closed pipe: nothing said" "" "$err"

# ---- numbers past 32 bits ----
# 2^32 ticks is a count like any other: the trace runs (not 0 ticks).
expect_eq "--trace 4294967296: it traces" 3 \
  "$("$DEZAZUR" --trace 4294967296 tune 2>/dev/null | head -n 3 | wc -l)"
rows=(
  "--trace 9223372036854775808|--trace 9223372036854775808 tune"
  "--trace 18446744073709551616|--trace 18446744073709551616 tune"
  "--trace --begin 4294967297 --end 4294967298|--trace 5 --begin 4294967297 --end 4294967298 tune"
  "--render --begin 4294967297 --end 4294967298|--render r.wav --begin 4294967297 --end 4294967298 tune"
  "--rate 4294967296|--render r.wav --rate 4294967296 tune"
)
for row in "${rows[@]}"; do
  IFS='|' read -r what cmd <<<"$row"
  # shellcheck disable=SC2086
  "$DEZAZUR" $cmd >/dev/null 2>&1
  expect_eq "$what: refused (exit code 2)" 2 "$?"
done

# ---- names that differ only in case ----
mkdir clash && cd clash || exit 1
printf 'SPEED fast\n4C 4\nENDPLW\n' >tune.mus
printf '4C 4\n4D 4\n4E 4\nENDPLW\n' >TUNE.MUS
# tune.mus has 3 phases, TUNE.MUS 4: the .PLW's size says which was compiled.
out=$("$DEZAZUR" --compile tune.mus 2>&1)
expect_eq "case clash: tune.mus typed, tune.mus compiled" "$((15 + 4 * 4))" "$(stat -c %s tune.plw)"
expect_eq "case clash: the log says which" 1 "$(grep -cxF -- '- 2 files match, opened tune.mus' <<<"$out")"
out=$("$DEZAZUR" --compile TUNE.MUS 2>&1)
expect_eq "case clash: TUNE.MUS typed, TUNE.MUS compiled" 1 \
  "$(grep -cxF -- '- 2 files match, opened TUNE.MUS' <<<"$out")"
out=$("$DEZAZUR" --compile tune 2>&1)
expect_eq "case clash: tune typed, tune.mus compiled" 1 \
  "$(grep -cxF -- '- 2 files match, opened tune.mus' <<<"$out")"
# The render's output is the source itself under another spelling.
printf '4C 4\nENDPLW\n' >song.wav
printf 'an older one' >SONG.WAV
touch -d '2000-01-01' SONG.WAV
before=$(md5sum <song.wav)
out=$("$DEZAZUR" --render ./song.wav song.wav 2>&1)
expect_eq "output is the source: exit code" 1 "$?"
expect_eq "output is the source: the message" "dezazur: cannot write ./song.wav: it is the source" \
  "$(tail -n 1 <<<"$out")"
expect_eq "output is the source: the source untouched" "$before" "$(md5sum <song.wav)"
cd "$WORK" || exit 1

# ---- a byte-order mark ----
printf '\xef\xbb\xbfSPEED fast\r\n4C 4\r\nENDPLW\r\n' >bom.mus
"$DEZAZUR" --compile bom >/dev/null
expect_eq "BOM: the first statement compiles (3 phases)" "$((15 + 4 * 4))" "$(stat -c %s bom.plw)"
expect_eq "BOM: SPEED fast is phase 1" "00 05 02 00" \
  "$(od -An -tx1 -j19 -N4 bom.plw | sed 's/^ //')"

# ---- FLAC's rates ----
# rate, exit code
rows=("65535|0" "96000|0" "96001|2" "192000|0" "100005|2")
for row in "${rows[@]}"; do
  IFS='|' read -r rate want <<<"$row"
  err=$("$DEZAZUR" --render f.flac --rate "$rate" --seconds 1 tune 2>&1)
  expect_eq "FLAC at $rate Hz: exit code" "$want" "$?"
  if [ "$want" = 2 ]; then
    expect_eq "FLAC at $rate Hz: the message" \
      "dezazur: --rate $rate: FLAC takes a rate above 65535 Hz only in steps of 10 Hz (see dezazur --help)" "$err"
  fi
done

finish
