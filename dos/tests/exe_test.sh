# dezazur --exe: from the build tree and from an installed prefix the same
# DOS program, byte for byte the .PAS of --pas compiled by the toolchain;
# without the toolchain the ready player filled in, the same from beside the
# program and from a prefix that has only the player (as the Debian package
# installs it); without either, when the Pascal compiler fails and when the
# player is damaged, exit code 1, a message (the compiler's own included),
# an old file left whole and nothing else behind.
source "$(dirname "$0")/lib.sh"

need_toolchain
cd "$WORK" || exit 1
mkdir -p tmp
export TMPDIR=$WORK/tmp
cp "$SRC/examples/demo.mus" .

# From the build tree; then the .PAS of --pas, compiled by hand.
said=$("$DEZAZUR" --exe DEMO.EXE demo.mus 2>&1)
expect_eq "--exe from the build tree: exit code" 0 $?
expect_eq "--exe from the build tree: the road" \
  "built DEMO.EXE for DOS: $(stat -c %s DEMO.EXE 2>/dev/null) bytes, compiled by $DOS/bin/ppcross8086" \
  "$(tail -n 1 <<<"$said")"
expect_eq "the program is a DOS executable" "MZ" "$(head -c 2 DEMO.EXE 2>/dev/null)"
echo "DEMO.EXE: $(stat -c %s DEMO.EXE) bytes"
expect_eq "--exe writes no .PLW" "" "$(ls demo.plw DEMO.PLW 2>/dev/null)"
mkdir -p byhand
"$DEZAZUR" -q --pas -o byhand/demo.pas demo.mus
dos_pc "$DOS/units" byhand/demo.pas
checks=$((checks + 1))
cmp -s DEMO.EXE byhand/demo.exe || fail "--exe built another program than the .PAS of --pas gives"

# Without a toolchain or a player beside the program or in its prefix.
mkdir -p bare/bin
cp "$DEZAZUR" bare/bin/dezazur
echo "old" >OLD.EXE
out=$(bare/bin/dezazur -q --exe OLD.EXE demo.mus 2>&1)
expect_eq "no toolchain, no player: exit code" 1 $?
checks=$((checks + 1))
grep -q "the DOS toolchain is missing" <<<"$out" && grep -q "ready DOS player" <<<"$out" &&
  grep -q "make dos" <<<"$out" \
  || fail "no toolchain, no player: the message says neither what is missing nor how to get it: $out"
bare=$(realpath bare)
checks=$((checks + 1))
arch=$(gcc -print-multiarch)
grep -qF "(looked in $bare/bin/dos, $bare/lib/$arch/dezazur/dos and $bare/lib/dezazur/dos)" <<<"$out" &&
  grep -qF "(looked in $bare/bin/dos and $bare/share/dezazur/dos)" <<<"$out" \
  || fail "no toolchain, no player: not the folders beside the program and in its prefix (multiarch, lib; share): $out"
expect_eq "no toolchain, no player: the old file stays" "old" "$(cat OLD.EXE)"

# The ready player beside the program: filled in, every phase and the name
# in its block, the rest of it as built.
mkdir -p bare/bin/dos
cp "$DOS/player.exe" bare/bin/dos/
said=$(bare/bin/dezazur --exe READY.EXE demo.mus 2>&1)
expect_eq "the player beside the program: exit code" 0 $?
expect_eq "the player beside the program: the road" \
  "built READY.EXE for DOS: $(stat -c %s READY.EXE 2>/dev/null) bytes, the ready player $bare/bin/dos/player.exe filled in" \
  "$(tail -n 1 <<<"$said")"
echo "READY.EXE: $(stat -c %s READY.EXE) bytes"
checks=$((checks + 1))
differ=$(cmp -l "$DOS/player.exe" READY.EXE 2>/dev/null | wc -l)
[ "$differ" -gt 0 ] && [ "$differ" -le 100 ] \
  || fail "the filled player differs from the built one in $differ bytes, not in the tune's few"
checks=$((checks + 1))
grep -qaF "Playing DEMO.MUS......." READY.EXE || fail "the filled player lacks its first line"
# A prefix that has the player alone, from another folder, with no
# environment set: the same program.
only=$WORK/only
mkdir -p "$only/bin" "$only/share/dezazur/dos" elsewhere
cp "$DEZAZUR" "$only/bin/dezazur"
cp "$DOS/player.exe" "$only/share/dezazur/dos/"
cp demo.mus elsewhere/
(cd elsewhere && env -i PATH=/usr/bin:/bin "$only/bin/dezazur" -q --exe READY.EXE demo.mus)
expect_eq "the player in the prefix: exit code" 0 $?
checks=$((checks + 1))
cmp -s READY.EXE elsewhere/READY.EXE || fail "the player in the prefix gave another program"
# A damaged player: the message names it; nothing is written.
head -c 5000 "$DOS/player.exe" >"$only/share/dezazur/dos/player.exe"
out=$("$only/bin/dezazur" -q --exe OLD.EXE demo.mus 2>&1)
expect_eq "a damaged player: exit code" 1 $?
checks=$((checks + 1))
grep -qF "the ready DOS player is damaged" <<<"$out" && grep -qF "$only/share/dezazur/dos/player.exe" <<<"$out" \
  || fail "a damaged player: the message does not say so: $out"
expect_eq "a damaged player: the old file stays" "old" "$(cat OLD.EXE)"

# A prefix whose unit PLW lacks LinkPlima: the compiler's error is shown.
pfx=$WORK/pfx
mkdir -p "$pfx/bin" "$pfx/lib/dezazur/dos/bin" "$pfx/lib/dezazur/dos/units"
cp "$DEZAZUR" "$pfx/bin/dezazur"
cp "$DOS/bin/ppcross8086" "$pfx/lib/dezazur/dos/bin/"
cp "$DOS/units/"* "$pfx/lib/dezazur/dos/units/"
rm -f "$pfx/lib/dezazur/dos/units/plw."*
sed 's/LinkPlima/LinkPlimaGone/g' "$SRC/dos/plw.pas" >"$pfx/lib/dezazur/dos/units/plw.pas"
dos_pc "$pfx/lib/dezazur/dos/units" "$pfx/lib/dezazur/dos/units/plw.pas"
out=$("$pfx/bin/dezazur" -q --exe OLD.EXE demo.mus 2>&1)
expect_eq "the compiler fails: exit code" 1 $?
checks=$((checks + 1))
grep -q "the DOS compiler" <<<"$out" && grep -qi "LinkPlima" <<<"$out" \
  || fail "the compiler fails: its messages are not shown: $out"
expect_eq "the compiler fails: the old file stays" "old" "$(cat OLD.EXE)"
expect_eq "the compiler fails: nothing left in TMPDIR" "" "$(ls -A tmp)"
"$pfx/bin/dezazur" -q --exe NEW.EXE demo.mus >/dev/null 2>&1
expect_eq "the compiler fails: no new file" "" "$(ls NEW.EXE 2>/dev/null)"

# The toolchain in the prefix's multiarch folder (an install into /usr on
# Debian puts it there).
multi=$WORK/multi
mkdir -p "$multi/bin" "$multi/lib/$arch/dezazur"
cp "$DEZAZUR" "$multi/bin/dezazur"
cp -r "$DOS" "$multi/lib/$arch/dezazur/dos"
"$multi/bin/dezazur" -q --exe MULTI.EXE demo.mus
expect_eq "--exe with the toolchain in lib/$arch: exit code" 0 $?
checks=$((checks + 1))
cmp -s DEMO.EXE MULTI.EXE || fail "--exe with the toolchain in lib/$arch built another program"

# Installed into a prefix, from another folder, with no environment set.
cmake --install "$BUILD" --prefix "$WORK/inst" >install.log 2>&1 || { cat install.log; fail "the install failed"; }
expect_eq "the unit's source is installed" "$(cat "$SRC/dos/plw.pas")" \
  "$(cat "$WORK/inst/share/dezazur/dos/PLW.PAS" 2>/dev/null)"
checks=$((checks + 1))
cmp -s "$DOS/player.exe" "$WORK/inst/share/dezazur/dos/player.exe" || fail "the ready player is not installed"
(cd elsewhere && env -i PATH=/usr/bin:/bin "$WORK/inst/bin/dezazur" -q --exe DEMO.EXE demo.mus)
expect_eq "--exe from the prefix: exit code" 0 $?
checks=$((checks + 1))
cmp -s DEMO.EXE elsewhere/DEMO.EXE || fail "--exe from the prefix built another program"

# make dos: the DOS packages, then the program and the toolchain.
plan=$(cd "$SRC" && env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL -u JOBS make -n --no-print-directory dos BUILD="$WORK/r" JOBS=3 2>&1)
checks=$((checks + 1))
grep -qF "install-deps.sh dos" <<<"$plan" && grep -qF -- "-j 3 --target dezazur dos" <<<"$plan" \
  || fail "make dos does not install the DOS packages and build the program and the toolchain: $plan"
for p in $(bash "$SRC/tools/install-deps.sh" --list-dos) dosbox xvfb xdotool; do
  checks=$((checks + 1))
  grep -qx "$p" <<<"$(bash "$SRC/tools/install-deps.sh" --list-test)" || fail "the test list lacks $p"
done

# Usage.
"$DEZAZUR" --exe - demo.mus 2>/dev/null
expect_eq "--exe -: a usage error" 2 $?
"$DEZAZUR" --exe X.EXE --pas demo.mus 2>/dev/null
expect_eq "--exe with --pas: a usage error" 2 $?
finish
