# Bad sources through the real binary: "dezazur --compile" ends each with its
# one message line (the log is on standard error) and exit code, in constant
# memory, without blocking and without a word on standard output (a crash or
# a sanitizer report fails the row); the console run on it, headless, ends in order with exit code 0 and
# the identification block.
source "$(dirname "$0")/lib.sh"
export SDL_AUDIODRIVER=dummy
mkdir "$WORK/in" && cd "$WORK/in" || exit 1

# The unreadable file must be refused by the open itself: as root the
# program runs as nobody, from a copy that nobody may run.
restricted=("$DEZAZUR")
if [ "$(id -u)" -eq 0 ]; then
  if command -v setpriv >/dev/null; then
    mkdir "$WORK/bin" && cp "$DEZAZUR" "$WORK/bin/dezazur" && chmod 755 "$WORK" "$WORK/bin" .
    restricted=(setpriv --reuid=65534 --regid=65534 --clear-groups "$WORK/bin/dezazur")
  else
    fail "setpriv is missing (util-linux): the unreadable source cannot be tested as root"
  fi
fi

# ---- the sources; the large ones are made here and never kept ----
: >empty.mus
head -c 65536 /dev/zero >nul.mus
# Random bytes (a fixed seed): a Ctrl-Z byte ends a text file's data, so the
# second file has them taken out and every line is compiled.
perl -e 'srand(8); print map { chr int rand 256 } 1 .. 65536' >random.mus
perl -e 'srand(2); print map { chr int rand 256 } 1 .. 1048576' | tr -d '\032' >random_all.mus
# One line of 1 GB without a line end: a note, then NUL bytes (sparse).
printf '4C 4 ' >huge.mus && truncate -s 1G huge.mus
# 10 million blank lines, then a line with an error: its number needs more
# than 16 bits.
{ head -c 10000000 /dev/zero | tr '\0' '\n'; echo 'JMP :X'; } >blank.mus
# A line of 1 MB, then an error on line 2.
{ printf '4C 4 '; head -c 1048576 /dev/zero | tr '\0' 'x'; printf '\nJMP :NOWHERE\n'; } >long_line.mus
seq 1 10000 | sed 's/^/:L/' >labels.mus
yes '4C 1' | head -n 100000 >phases.mus
{ for i in $(seq 50); do echo 'REPEAT 1'; done
  echo '4C 1'
  for i in $(seq 50); do echo ENDREP; done
  echo ENDPLW; } >nested.mus
# A label of 300 characters is kept as its first 10; the whole word (what
# is left of it in the 100 characters of a line that count) never finds it.
a299=$(printf 'A%.0s' $(seq 299))
printf ':%s\nJMP :AAAAAAAAA\nJMP :%s\n' "$a299" "$a299" >long_label.mus
printf '4C 99999999999\nMOV X1 99999999999\nP $FFFF\n' >numbers.mus
printf '4C 4\nREPEAT $FFFFFFFF\n' >hex.mus
a1000=$(printf 'a%.0s' $(seq 1000))
a255=${a1000:0:255}
mkdir first255 && printf '4C 4\n' >"first255/$a255"
printf '4C 4\n' >"tüne.mus"
printf '4C 4\n' >$'\xff\xfe.mus'
mkdir folder.mus
ln -s /dev/zero zero.mus
mkfifo fifo.mus
printf '4C 4\n' >locked.mus && chmod 000 locked.mus
cp "$SRC/src/compiler/testdata/demo.mus" demo.mus

# ---- the table: what, in folder, source argument, exit code, last line of
# the log, the phases of the new ".PLW" in hex ("" none, "*" unchecked; a
# failed compile must leave no new file) ----
whats=() dirs=() args=() codes=() lines=() phases=()
row() { whats+=("$1"); dirs+=("$2"); args+=("$3"); codes+=("$4"); lines+=("$5"); phases+=("${6-}"); }
row "empty file" . empty 0 "- Ready." ""
row "NUL bytes" . nul 0 "- Ready." ""
row "random bytes" . random 0 "- Ready." "*"
row "random bytes without Ctrl-Z" . random_all 0 "- Ready." "*"
row "1 GB line without a line end" . huge 0 "- Ready." "04010400"
row "10 million blank lines" . blank 1 "! ERROR: Invalid Label :X in line 10000001"
row "a line of 1 MB" . long_line 1 "! ERROR: Invalid Label :NOWHERE in line 2"
row "10 000 labels" . labels 1 "! ERROR: Too many labels (more than 255) in line 256"
row "100 000 phases" . phases 1 "! ERROR: Too many phases (more than 2000) in line 2001"
row "50 nested REPEAT blocks" . nested 0 "- Ready." "*"
row "a label of 300 characters" . long_label 1 "! ERROR: Invalid Label :${a299:0:95} in line 3"
row "99999999999 reads as no number" . numbers 0 "- Ready." "04010100001600000000ffff"
row "\$FFFFFFFF is out of range" . hex 1 "! ERROR: Number out of range in line 2"
row "a name in UTF-8" . "tüne" 0 "- Ready." "04010400"
row "a name of bytes that are no UTF-8" . $'\xff\xfe' 0 "- Ready." "04010400"
row "a directory" . folder 1 "! ERROR: File FOLDER.MUS is a folder, not a file"
row "/dev/zero (a link to it)" . zero 1 "! ERROR: File ZERO.MUS is a device, not a file"
row "a FIFO" . fifo 1 "! ERROR: File FIFO.MUS is a FIFO, not a file"
row "an unreadable file" . locked 1 "! ERROR: Cannot open File LOCKED.MUS"
row "a * pattern that matches" . "de*" 1 "! ERROR: Cannot open File DE*.MUS"
row "a ? pattern that matches" . "dem?" 1 "! ERROR: Cannot open File DEM?.MUS"
row "a pattern that matches nothing" . "zz*" 1 "! ERROR: File ZZ*.MUS not found."

# The entries of the folder, one a line.
listing() { ls -A "$1" | LC_ALL=C sort; }
# The phases of a ".PLW" in hex: what follows the header and entry 0.
plw_phases() { tail -c +20 "$1" | od -An -v -tx1 | tr -d ' \n'; }

# run DIR ARGS...: the program with a time limit, as nobody for the locked
# file; sets $out, $err, $code.
run() {
  local dir=$1
  shift
  local runner=("$DEZAZUR")
  [ "${*: -1}" = locked ] && runner=("${restricted[@]}")
  out=$(cd "$dir" && timeout -k 5 60 "${runner[@]}" "$@" 2>"$WORK/stderr.txt" </dev/null)
  code=$?
  err=$(cat "$WORK/stderr.txt")
}

# The rows of the final screen, after the plain log lines of a run without
# a terminal.
final_rows() { sed -n '/^The DEZAZUR Plima_List_Compiler, v/,$p'; }

block=""
for i in "${!whats[@]}"; do
  what=${whats[$i]} dir=${dirs[$i]}
  before=$(listing "$dir")
  run "$dir" --compile "${args[$i]}"
  new=$(comm -13 <(printf '%s\n' "$before") <(listing "$dir"))
  expect_eq "$what: exit code" "${codes[$i]}" "$code"
  # The log and the compile's diagnostics ("FILE:LINE:COLUMN: KIND: TEXT",
  # after the log) share standard error; a failed compile ends the
  # diagnostics with its error.
  expect_eq "$what: the last line" "${lines[$i]}" \
    "$(grep -avE '^[^ ]+: (error|warning|note): ' <<<"$err" | tail -n 1)"
  expect_eq "$what: standard output" "" "$out"
  if [ "${codes[$i]}" -ne 0 ]; then
    case "$(tail -n 1 <<<"$err")" in
      *": error: "*) ;;
      *) fail "$what: no error diagnostic for the failed compile" ;;
    esac
  fi
  if [ "${codes[$i]}" -ne 0 ]; then
    expect_eq "$what: no new file" "" "$new"
  elif [ "$(printf '%s\n' "$new" | grep -c .)" -ne 1 ] || [[ $new != *.plw ]]; then
    fail "$what: not one new .plw but: $new"
  elif [ "${phases[$i]}" != "*" ]; then
    expect_eq "$what: the phases" "${phases[$i]}" "$(plw_phases "$dir/$new")"
  fi

  # The console, headless, on the same source: it compiles, plays or waits
  # for its key, and ends at the end of input.
  run "$dir" "${args[$i]}"
  out=$(final_rows <<<"$out")
  expect_eq "$what, console: exit code" 0 "$code"
  expect_eq "$what, console: standard error" "" "$err"
  if [ -z "$block" ]; then
    block=$out
    case "$block" in *'The DEZAZUR Plima_List_Compiler, v1.10'*'Remember: DEZAZUR Team'*) ;;
      *) fail "$what, console: no identification block and reminder";; esac
  else
    expect_eq "$what, console: the rows printed at the end" "$block" "$out"
  fi
done

# A name longer than a DOS string (255 characters) is refused on the command
# line, by a mode and by the console, before anything is read or written:
# cut, it would name another file (first255/ holds the file of its first 255).
for dir in . first255; do
  for mode in --compile ""; do
    what="a name of 1000 characters in $dir, ${mode:-console}"
    before=$(listing "$dir")
    run "$dir" $mode "$a1000"
    expect_eq "$what: exit code" 2 "$code"
    check "$what: no word of its length: $err" \
      grep -qF "the source name is 1000 characters long: a source name holds at most 255" <<<"$err"
    expect_eq "$what: standard output" "" "$out"
    expect_eq "$what: a file written" "$before" "$(listing "$dir")"
  done
done
check "the source named by 255 characters was overwritten" [ "$(cat "first255/$a255")" = "4C 4" ]

# Constant memory: the 1 GB line costs no more than one of 256 kB, which
# fills the read buffer as well.
# peak_kb ARGS...: the peak resident set of one run, in kB, as the kernel
# counted it for the finished process (GNU time reads it from wait4).
peak_kb() {
  /usr/bin/time -f %M "$DEZAZUR" "$@" 2>&1 >/dev/null | tail -n 1
}
check "/usr/bin/time is missing: run tools/install-deps.sh (Debian package time)" [ -x /usr/bin/time ]
printf '4C 4 ' >small.mus && truncate -s 256K small.mus
base_kb=$(peak_kb --compile small)
huge_kb=$(peak_kb --compile huge)
# within_mb BASE_KB KB: both measured, and KB at most 1 MB above BASE_KB.
within_mb() { [ -n "$1" ] && [ -n "$2" ] && [ "$2" -le $(($1 + 1024)) ]; }
check "the 1 GB line took ${huge_kb} kB at its peak, one of 256 kB ${base_kb} kB" \
  within_mb "$base_kb" "$huge_kb"

# The log's lines of a standard error that holds the diagnostics too.
log_lines() { grep -avE '^[^ ]+: (error|warning|note): ' "$1"; }
expect_eq "nested: the block too deep" \
  "nested.mus:11:1: warning: REPEAT nested deeper than 10 blocks: passed over when played" \
  "$("$DEZAZUR" --compile nested 2>&1 >/dev/null | grep -m 1 ': warning: ')"

# The player on the bad tunes it accepted: 50 nested blocks keep 10 frames,
# so the note plays 2^10 times and the end phase stops the tune.
trace=$(timeout 60 "$DEZAZUR" --trace 4000 nested 2>"$WORK/stderr.txt")
expect_eq "nested: trace exit code" 0 "$?"
expect_eq "nested: the note's starts" 1024 "$(awk '$2 == 51 && $3 == 2' <<<"$trace" | wc -l)"
expect_eq "nested: the end" "4000 102 0 0 3 off 102" "$(tail -n 1 <<<"$trace")"
expect_eq "nested: the log on standard error" "- Ready." "$(log_lines "$WORK/stderr.txt" | tail -n 1)"
timeout 60 "$DEZAZUR" --trace 4000 random_all >/dev/null 2>"$WORK/stderr.txt"
expect_eq "random bytes: trace exit code" 0 "$?"
expect_eq "random bytes: the log on standard error" "- Ready." "$(log_lines "$WORK/stderr.txt" | tail -n 1)"

rm -f huge.mus blank.mus
finish
