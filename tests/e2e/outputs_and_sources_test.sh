# Where outputs go and what a source may be: an output over its own source,
# a link as the output (-o /dev/stdout with standard output a file, a user's
# link to a file), a user's hidden files beside an output, names with dots of
# their own, a source name too long to hold, a folder or FIFO as the source,
# a .PLW under another name, the play range's advice, numbers too long to
# quote, and --exe's build: its signals, its work folder, the names of tunes.
# --exe's build needs the DOS toolchain (make dos); its rows are skipped
# without it, and a stand-in compiler takes the Pascal compiler's place
# where only the road around it is checked.
source "$(dirname "$0")/lib.sh"
export SDL_AUDIODRIVER=dummy
cd "$WORK" || exit 1
cp "$SRC/src/compiler/testdata/demo.mus" tune.mus
"$DEZAZUR" -q --compile tune.mus
"$DEZAZUR" -q --render tune.mid tune.mus
printf 'tune:d=4,o=5,b=120:c,e,g\n' >tune.rtttl
TOOLCHAIN=$(dirname "$DEZAZUR")/dos
have_toolchain=0
[ -x "$TOOLCHAIN/bin/ppcross8086" ] && [ -f "$TOOLCHAIN/units/plw.ppu" ] && have_toolchain=1
[ $have_toolchain = 1 ] || echo "no DOS toolchain (make dos): the rows of --exe's real build are skipped"

# A program beside a stand-in toolchain: its compiler notes its process id
# in $DZ_STANDIN_PID and waits, so that a signal finds it at work.
mkdir -p standin/bin/dos/bin standin/bin/dos/units tmp
cp "$DEZAZUR" standin/bin/dezazur
printf '#!/bin/sh\necho $$ >"$DZ_STANDIN_PID"\nexec sleep 60\n' >standin/bin/dos/bin/ppcross8086
chmod 755 standin/bin/dos/bin/ppcross8086
touch standin/bin/dos/units/plw.ppu standin/bin/dos/units/prt0s.o standin/bin/dos/units/system.ppu
STANDIN=$WORK/standin/bin/dezazur

# ---- an output over its own source: every mode refuses, before any build ----
# what, the command (SRC stands for the source), the source
rows=(
  "--compile -o|--compile -o SRC|tune.mus"
  "--pas -o|--pas -o SRC|tune.mus"
  "--c -o|--c -o SRC|tune.mus"
  "--render|--render SRC|tune.mid"
  "--render, a ringtone|--render SRC|tune.rtttl"
  "--exe, a .MUS|--exe SRC|tune.mus"
  "--exe, a MIDI file|--exe SRC|tune.mid"
  "--exe, a ringtone|--exe SRC|tune.rtttl"
  "--exe, a .PLW|--exe SRC|tune.plw"
)
for row in "${rows[@]}"; do
  IFS='|' read -r what command source <<<"$row"
  mkdir -p own && cp "$source" "own/$source" && sum=$(md5sum <"own/$source")
  # shellcheck disable=SC2086
  out=$(cd own && DZ_STANDIN_PID=$WORK/own.pid "$STANDIN" -q ${command//SRC/$source} "$source" 2>&1)
  expect_eq "$what over its source: exit code" 1 $?
  check "$what over its source: no refusal in the mode's form: $out" \
    grep -qE "cannot write $source: it is the source|File .* would overwrite its own source" <<<"$out"
  expect_eq "$what over its source: the source is whole" "$sum" "$(md5sum <"own/$source")"
  expect_eq "$what over its source: no build started" "" "$(cat own.pid 2>/dev/null)"
  rm -rf own own.pid
done

# ---- links as outputs ----
# Standard output redirected to a file, reached through /proc/self/fd/1 or
# /dev/stdout: the file gets what the mode writes beside the source, and
# the link stays. A user's link to a file stays a link; the file is replaced.
"$DEZAZUR" -q --pas tune.mus && "$DEZAZUR" -q --c tune.mus
ln -s /proc/self/fd/1 fd1
ln -s /dev/stdout stdout
for mode in "--compile plw" "--pas pas" "--c h"; do
  read -r option ext <<<"$mode"
  for link in fd1 stdout /dev/stdout; do
    rm -f redirected
    "$DEZAZUR" -q $option -o $link tune.mus >redirected
    expect_eq "$option -o $link: exit code" 0 $?
    check "$option -o $link: the redirected file lacks the .$ext" cmp -s "tune.$ext" redirected
  done
  check "$option: fd1 is no longer a link" test -L fd1
  check "$option: stdout is no longer a link" test -L stdout
  check "$option: /dev/stdout is no longer a link" test -L /dev/stdout
  mkdir -p real && printf 'old' >"real/mine.$ext" && ln -sfn "real/mine.$ext" "mine.$ext"
  "$DEZAZUR" -q $option -o "mine.$ext" tune.mus
  check "$option -o a user's link: not a link any more" test -L "mine.$ext"
  check "$option -o a user's link: the file it leads to lacks the .$ext" \
    cmp -s "tune.$ext" "real/mine.$ext"
done
# Appended: what stood in the file before stays.
printf 'before\n' >appended
"$DEZAZUR" -q --pas -o /dev/stdout tune.mus >>appended
expect_eq "-o /dev/stdout after >>: the old lines stay" "before" "$(head -1 appended)"
check "-o /dev/stdout after >>: the .PAS follows" cmp -s tune.pas <(tail -n +2 appended)
if [ $have_toolchain = 1 ]; then
  "$DEZAZUR" -q --exe /dev/stdout tune.mus >redirected.exe
  expect_eq "--exe /dev/stdout: exit code" 0 $?
  expect_eq "--exe /dev/stdout: the redirected file is the program" "MZ" "$(head -c 2 redirected.exe)"
  check "--exe: /dev/stdout is no longer a link" test -L /dev/stdout
fi

# ---- a user's hidden files beside an output stay ----
mkdir -p hidden && cp tune.mus hidden/ && cd hidden || exit 1
for f in .tune.plw.backup .tune.pas.oldver .tune.wav.backup .tune.h.Ab3xYz; do echo mine >"$f"; done
"$DEZAZUR" -q --compile tune.mus && "$DEZAZUR" -q --pas tune.mus && "$DEZAZUR" -q --c tune.mus
"$DEZAZUR" -q --render tune.wav --seconds 1 tune.mus
for f in .tune.plw.backup .tune.pas.oldver .tune.wav.backup .tune.h.Ab3xYz; do
  expect_eq "a user's hidden $f stays" "mine" "$(cat "$f" 2>/dev/null)"
done
cd "$WORK" || exit 1

# ---- names with dots of their own: the name up to the last dot ----
mkdir -p dots && cp tune.mus dots/song.v2.mus && cd dots || exit 1
for f in song.plw song.pas song.h; do echo "the user's $f" >"$f"; done
"$DEZAZUR" -q --compile song.v2.mus && "$DEZAZUR" -q --pas song.v2.mus && "$DEZAZUR" -q --c song.v2.mus
for f in song.plw song.pas song.h; do
  expect_eq "song.v2.mus: the user's $f stays" "the user's $f" "$(cat $f)"
done
for f in song.v2.plw song.v2.pas song.v2.h; do check "song.v2.mus: no $f" test -s $f; done
cd "$WORK" || exit 1

# ---- a source name too long to hold (255 characters, its .MUS included) ----
# The folder makes dir/tune.mus 256 characters long; dir/tune.mu (255) is
# another file, which a cut name would open.
long=$(printf 'f%.0s' $(seq 1 100))/$(printf 'g%.0s' $(seq 1 100))/$(printf 'h%.0s' $(seq 1 45))
mkdir -p "$long"
cp tune.mus "$long/tune.mus" && printf '4C 1\n' >"$long/tune.mu"
expect_eq "the long name is 256 characters" 256 "$((${#long} + 9))"
for named in "$long/tune.mus" "$long/tune"; do
  out=$("$DEZAZUR" -q --compile "$named" 2>&1)
  expect_eq "a ${#named}-character source name: exit code" 2 $?
  check "a ${#named}-character source name: no word of its length: $out" \
    grep -q "a source name holds at most 255" <<<"$out"
done
expect_eq "a long source name: nothing written" "tune.mu tune.mus" "$(ls "$long" | tr '\n' ' ' | sed 's/ $//')"

# ---- what a source is that is no file ----
mkfifo fifo.mus && mkdir folder.mus
for row in "fifo|a FIFO" "folder|a folder"; do
  IFS='|' read -r name kind <<<"$row"
  out=$("$DEZAZUR" --compile "$name" 2>&1)
  expect_eq "$kind as the source: exit code" 1 $?
  check "$kind as the source: not named: $out" grep -qF "is $kind, not a file" <<<"$out"
done

# ---- a .PLW under another name is loaded by its header ----
cp tune.plw tune.bak && cp tune.plw plwfile
for name in tune.bak plwfile.; do
  expect_eq "a .PLW named $name lists as the .PLW" "$("$DEZAZUR" -q --list tune.plw)" \
    "$("$DEZAZUR" -q --list $name 2>&1 | sed 's/PLWFILE\.\|TUNE\.BAK/TUNE.PLW/')"
done

# ---- the play range's error says what to do ----
printf '4C 1\n4D 1\n4E 1\n4F 1\n4G 1\n' >five.mus
# the bounds, the advice
rows=(
  "--begin 5|nothing plays after the last phase, 5: begin at phase 4 or earlier"
  "--end 9|the tune ends at phase 5: end there or earlier"
  "--begin 3 --end 2|begin before phase 2, or end after phase 3"
)
for row in "${rows[@]}"; do
  IFS='|' read -r bounds advice <<<"$row"
  # shellcheck disable=SC2086
  out=$("$DEZAZUR" -q --trace 10 $bounds five.mus 2>&1)
  check "$bounds: no advice in: $out" grep -qF "is not within 1 <= begin < end <= 5: $advice" <<<"$out"
done

# ---- numbers and names too long to quote whole ----
digits=$(printf '9%.0s' $(seq 1 10000))
printf '10 PLAY "T%sC"\n' "$digits" >long.bas
rows=(
  "a tempo in PLAY music|--list long.bas"
  "a line of --end|--trace 10 --end @$digits tune.mus"
  "a label of --begin|--trace 10 --begin :$digits tune.mus"
  "an unknown option|--x$digits tune.mus"
)
for row in "${rows[@]}"; do
  IFS='|' read -r what command <<<"$row"
  # shellcheck disable=SC2086
  longest=$("$DEZAZUR" -q $command 2>&1 | awk '{ if (length > n) n = length } END { print n + 0 }')
  check "$what: a message line of $longest characters" test "$longest" -gt 0 -a "$longest" -lt 200
done

# ---- --exe: a signal ends the compiler and removes the work folder ----
for sig in TERM INT HUP; do
  rm -f standin.pid
  # A background job of a script starts with SIGINT ignored: as from a shell.
  DZ_STANDIN_PID=$WORK/standin.pid TMPDIR=$WORK/tmp env --default-signal \
    "$STANDIN" -q --exe SIG.EXE tune.mus &
  pid=$!
  wait_file standin.pid || fail "SIG$sig: the compiler never started"
  compiler=$(cat standin.pid 2>/dev/null)
  kill -$sig $pid
  wait $pid 2>/dev/null
  status=$?
  expect_eq "--exe, SIG$sig: the run ends by the signal" $((128 + $(kill -l $sig))) $status
  for i in $(seq 1 100); do kill -0 "$compiler" 2>/dev/null || break; sleep 0.02; done
  check "--exe, SIG$sig: the compiler runs on" ! kill -0 "$compiler" 2>/dev/null
  kill -9 "$compiler" 2>/dev/null
  expect_eq "--exe, SIG$sig: the work folder is left" "" "$(ls -A tmp)"
  expect_eq "--exe, SIG$sig: a program written" "" "$(ls SIG.EXE 2>/dev/null)"
done

# ---- --exe: a TMPDIR that cannot be written is named ----
# As root the program runs as nobody, who may not write a folder of root's.
mkdir -p closed nobody && chmod 755 closed && cp tune.mus nobody/ && chmod 777 nobody
chmod 755 "$WORK" standin standin/bin
if [ "$(id -u)" -eq 0 ]; then
  as_nobody="setpriv --reuid=65534 --regid=65534 --clear-groups"
else
  as_nobody=""
  chmod 555 closed
fi
out=$(cd nobody && TMPDIR=$WORK/closed $as_nobody "$STANDIN" -q --exe T.EXE tune.mus 2>&1)
expect_eq "--exe, TMPDIR closed: exit code" 1 $?
check "--exe, TMPDIR closed: the folder and the reason not named: $out" \
  grep -qF "cannot make a work folder for the DOS build in $WORK/closed (TMPDIR): Permission denied" <<<"$out"

# ---- --exe: a tune of any name builds ----
if [ $have_toolchain = 1 ]; then
  for name in plw crt dos system strings "it's"; do
    cp tune.mus "$name.mus"
    out=$(TMPDIR=$WORK/tmp "$DEZAZUR" -q --exe "$name.exe" "$name.mus" 2>&1)
    expect_eq "--exe $name.mus: exit code ($out)" 0 $?
    expect_eq "--exe $name.mus: a DOS program" "MZ" "$(head -c 2 "$name.exe" 2>/dev/null)"
  done
  expect_eq "--exe: nothing left in TMPDIR" "" "$(ls -A tmp)"
fi
finish
