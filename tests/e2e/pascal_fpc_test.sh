# The ".PAS" export of "dezazur --pas", end to end: the file byte for byte,
# accepted by Free Pascal in Turbo Pascal mode against the unit PLW built in
# the tree (plw_programs_test.sh runs what it builds), source
# names that would break Pascal text, and the failures that must leave the
# folder as it was.
source "$(dirname "$0")/lib.sh"

GOLDEN="$SRC/src/writers/testdata"
FPC_OUT="$WORK/fpc"
mkdir -p "$FPC_OUT"

if ! command -v fpc >/dev/null; then
  fail "fpc is missing: run tools/install-deps.sh (Debian package fp-compiler)"
  finish
fi

# fpc_accepts WHAT FILE: compiles a copy of the file (fpc names the program
# after its file, so the copy gets a plain name) against the unit PLW.
fpc_accepts() {
  cp "$2" "$FPC_OUT/example.pas"
  check "$1: fpc -Mtp refuses the export" fpc_compiles
}
# fpc_compiles: compiles example.pas; what fpc said when it refuses.
fpc_compiles() {
  local out
  out=$(cd "$FPC_OUT" && fpc -Mtp -vw -FU. -FE. "-Fu$PLW_UNIT" example.pas 2>&1) && return 0
  printf '%s\n' "$out" | grep -v '^Free Pascal\|^Copyright\|^Target OS' | head -20
  return 1
}

# The folder's entries, one a line, control characters shown as "?".
listing() { (cd "$1" && ls -A | LC_ALL=C tr '\000-\011\013-\037' '?'); }

PLW_UNIT="$(dirname "$DEZAZUR")/fpc"
check "the unit PLW is not built in $PLW_UNIT" [ -f "$PLW_UNIT/plw.ppu" ]

mkdir "$WORK/run" && cd "$WORK/run" || exit 1
demo_log="- Opening DEMO.MUS
- Pass 1: Building Label Table.
- Pass 2: Building Code.
* Saving DEMO.PLW
- Ready."

# The 17-line demo: the export beside the source, in its case, byte for byte.
cp "$SRC/src/compiler/testdata/demo.mus" demo.mus
out=$("$DEZAZUR" --pas demo 2>&1 >"$WORK/stdout.txt")
expect_eq "demo: exit code" 0 "$?"
# The demo's two warnings follow the log ("FILE:LINE:COLUMN: KIND: TEXT").
expect_eq "demo: the compile log on standard error and nothing more" "$demo_log" \
  "$(grep -vE '^[^ ]+: (error|warning|note): ' <<<"$out")"
expect_eq "demo: nothing on standard output" "" "$(cat "$WORK/stdout.txt")"
expect_eq "demo: the files" "demo.mus
demo.pas
demo.plw" "$(listing .)"
check "demo: demo.pas differs from the golden file" cmp demo.pas "$GOLDEN/demo.pas"
fpc_accepts "demo" demo.pas

# A second export writes the same file again.
"$DEZAZUR" --pas demo >/dev/null
expect_eq "demo again: exit code" 0 "$?"
check "demo again: demo.pas differs from the golden file" cmp demo.pas "$GOLDEN/demo.pas"

# A name that would end the banner comment and the string literal early.
mkdir quote && cp demo.mus "quote/it's*)x.mus"
out=$(cd quote && "$DEZAZUR" --pas "it's*)x")
expect_eq "it's*)x: exit code" 0 "$?"
check "it's*)x: the export differs from the golden file" cmp "quote/it's*)x.pas" "$GOLDEN/escaped_name.pas"
fpc_accepts "it's*)x" "quote/it's*)x.pas"

# Control characters: a Ctrl-Z would end the Pascal source, a CR the line.
mkdir ctl
ctl_name=$'tab\tz\x1acr\rx'
cp demo.mus "ctl/$ctl_name.mus"
out=$(cd ctl && "$DEZAZUR" --pas "$ctl_name")
expect_eq "control characters: exit code" 0 "$?"
ctl_pas="ctl/$ctl_name.pas"
expect_eq "control characters: banner line 3" \
  "$(printf '(*  %-70s *)' 'Plima data from file TAB?Z?CR?X.MUS')" \
  "$(sed -n 3p "$ctl_pas" | tr -d '\r')"
expect_eq "control characters: the Playing line" "  WriteLn('Playing TAB?Z?CR?X.MUS.......');" \
  "$(grep -a "WriteLn('Playing" "$ctl_pas" | tr -d '\r')"
fpc_accepts "control characters" "$ctl_pas"

# A tune piped in: the program goes to standard output, the log to standard
# error, and the banner names STDIN.
mkdir piped
out=$(cd piped && "$DEZAZUR" --pas - <../demo.mus 2>"$WORK/stderr.txt")
expect_eq "piped: exit code" 0 "$?"
expect_eq "piped: no file written" "" "$(listing piped)"
expect_eq "piped: the log names STDIN" "- Opening STDIN" "$(head -n 1 "$WORK/stderr.txt")"
expect_eq "piped: the banner names STDIN" "$(printf '(*  %-70s *)' 'Plima data from file STDIN')" \
  "$(sed -n 3p <<<"$out" | tr -d '\r')"
printf '%s\n' "$out" >piped/stdin.pas
fpc_accepts "piped" piped/stdin.pas

# failure DIR WHAT SOURCE LINE: the export fails after a good compile with the
# line as the last of the log; the folder is as it was, apart from the ".PLW".
failure() {
  local before after out code
  before=$(listing "$1")
  out=$(cd "$1" && "$DEZAZUR" --pas "$3" 2>&1)
  code=$?
  after=$(listing "$1")
  expect_eq "$2: exit code" 1 "$code"
  expect_eq "$2: the last log line" "$4" "$(printf '%s\n' "$out" | tail -n 1)"
  expect_eq "$2: the folder" "$before" "$after"
}

# A folder stands where the file would go.
mkdir -p blocked/demo.pas && cp demo.mus demo.plw blocked/
failure blocked "a folder in the way" demo "! ERROR: Cannot write File DEMO.PAS"

# The source itself is named TUNE.PAS.
mkdir -p own && cp demo.mus own/tune.pas && cp demo.plw own/tune.plw
failure own "the source itself" tune.pas "! ERROR: File TUNE.PAS would overwrite its own source"
check "the source itself: tune.pas was changed" cmp own/tune.pas demo.mus

# A full disk, as the file size limit makes it: the write fails, the old file
# stays whole and no temporary file is left. (ulimit counts blocks of at least
# 512 bytes: the ".PLW" of 75 bytes fits, the ".PAS" of 2 KB does not.)
mkdir -p full && cp demo.mus demo.plw full/ && printf 'an older export' >full/demo.pas
before=$(listing full)
out=$(cd full && ulimit -f 1 && trap '' XFSZ && exec "$DEZAZUR" --pas demo 2>&1)
expect_eq "full disk: exit code" 1 "$?"
expect_eq "full disk: the last log line" "! ERROR: Cannot write File DEMO.PAS" "$(printf '%s\n' "$out" | tail -n 1)"
expect_eq "full disk: the folder" "$before" "$(listing full)"
expect_eq "full disk: the old file" "an older export" "$(cat full/demo.pas)"

finish
