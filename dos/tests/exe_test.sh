# dezazur --exe: from the build tree and from an installed prefix the same
# DOS program, byte for byte the .PAS of --pas compiled by the toolchain;
# without the toolchain, and when the Pascal compiler fails, exit code 1, a
# message (the compiler's own included), an old file left whole and nothing
# else behind.
source "$(dirname "$0")/lib.sh"

need_toolchain
cd "$WORK" || exit 1
mkdir -p tmp
export TMPDIR=$WORK/tmp
cp "$SRC/examples/demo.mus" .

# From the build tree; then the .PAS of --pas, compiled by hand.
"$DEZAZUR" -q --exe DEMO.EXE demo.mus
expect_eq "--exe from the build tree: exit code" 0 $?
expect_eq "the program is a DOS executable" "MZ" "$(head -c 2 DEMO.EXE 2>/dev/null)"
echo "DEMO.EXE: $(stat -c %s DEMO.EXE) bytes"
expect_eq "--exe writes no .PLW" "" "$(ls demo.plw DEMO.PLW 2>/dev/null)"
mkdir -p byhand
"$DEZAZUR" -q --pas -o byhand/demo.pas demo.mus
dos_pc "$DOS/units" byhand/demo.pas
checks=$((checks + 1))
cmp -s DEMO.EXE byhand/demo.exe || fail "--exe built another program than the .PAS of --pas gives"

# Without a toolchain beside the program or in its prefix.
mkdir -p bare/bin
cp "$DEZAZUR" bare/bin/dezazur
echo "old" >OLD.EXE
out=$(bare/bin/dezazur -q --exe OLD.EXE demo.mus 2>&1)
expect_eq "no toolchain: exit code" 1 $?
checks=$((checks + 1))
grep -q "the DOS toolchain is missing" <<<"$out" && grep -q "make dos" <<<"$out" \
  || fail "no toolchain: the message says neither what is missing nor how to get it: $out"
bare=$(realpath bare)
checks=$((checks + 1))
arch=$(gcc -print-multiarch)
grep -qF "(looked in $bare/bin/dos, $bare/lib/$arch/dezazur/dos and $bare/lib/dezazur/dos)" <<<"$out" \
  || fail "no toolchain: not the folders beside the program and in its prefix (multiarch, lib): $out"
expect_eq "no toolchain: the old file stays" "old" "$(cat OLD.EXE)"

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
mkdir -p elsewhere
cp demo.mus elsewhere/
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
