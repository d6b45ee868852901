# The Debian packages: dpkg-buildpackage builds dezazur, libplw1, libplw-dev
# and fp-units-plw from a copy of the source, lintian finds no error in
# them, dezazur depends on the libraries it loads itself; then, as root (as
# CI runs), they are installed on this machine, the C example is built
# against them with pkg-config from /usr, the program and the Python example
# run from there, fpc builds an exported program with no options, man 3
# finds the calls, bash finds the completion, dezazur --exe builds a DOS
# program from the ready player the package ships (no cross-compiler
# installed), the very program the build tree's player road makes, which
# plays in DOSBox and shows its first line, and the packages are removed
# again.
source "$(dirname "$0")/lib.sh"

packages=(dezazur libplw1 libplw-dev fp-units-plw)
for tool in dpkg-buildpackage dh lintian; do
  command -v "$tool" >/dev/null || { fail "$tool is missing: run tools/install-deps.sh"; finish; }
done

# The source as the repository holds it, without build folders.
mkdir "$WORK/src" "$WORK/out"
in_git=0
if git -C "$SRC" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  (cd "$SRC" && git ls-files -z | xargs -0 cp --parents -t "$WORK/src")
  # A repository of the copy, to see what the build leaves beside it.
  (cd "$WORK/src" && git init -q && git add -A) && in_git=1
else
  (cd "$SRC" && tar --exclude='./build*' -cf - .) | (cd "$WORK/src" && tar -xf -)
fi
jobs=$(($(nproc) / 2))
[ "$jobs" -gt 6 ] && jobs=6
[ "$jobs" -lt 1 ] && jobs=1
out=$(cd "$WORK/src" && DEB_BUILD_OPTIONS="parallel=$jobs nocheck" dpkg-buildpackage -us -uc -b 2>&1)
expect_eq "dpkg-buildpackage: exit code" 0 "$?"
if [ $in_git = 1 ]; then
  expect_eq "the package build leaves files that .gitignore does not name" "" \
    "$(cd "$WORK/src" && git status --porcelain | grep '^??')"
fi
debs=()
for p in "${packages[@]}"; do
  deb=$(ls "$WORK"/${p}_*.deb 2>/dev/null | head -n 1)
  checks=$((checks + 1))
  if [ -z "$deb" ]; then
    fail "no package $p"
    printf '%s\n' "$out" | tail -20
  else
    debs+=("$deb")
  fi
done
[ ${#debs[@]} -eq ${#packages[@]} ] || finish

lint=$(lintian --tag-display-limit 0 "$WORK"/dezazur_*.changes 2>&1 | grep -v 'running with root privileges')
expect_eq "lintian: no errors" "" "$(grep '^E:' <<<"$lint")"
[ -n "$lint" ] && printf 'lintian says:\n%s\n' "$lint"
# The program loads ncursesw, SDL2 and libsndfile when it needs them
# (dlopen), so dh_shlibdeps does not see them: the package names them.
depends=$(dpkg-deb -f "$WORK"/dezazur_*.deb Depends)
for p in libncursesw6 libsdl2-2.0-0 libsndfile1; do
  check "the dezazur package does not depend on $p: $depends" grep -qE "(^|, )$p( |,|$)" <<<"$depends"
done
expect_eq "dezazur holds the ready DOS player, not the DOS toolchain" "usr/share/dezazur/dos/player.exe" \
  "$(dpkg-deb -c "$WORK"/dezazur_*.deb | grep -oE 'usr/(share|lib)/dezazur/dos/[^ ]*[^/]$' | grep -v PLW.PAS)"
expect_eq "libplw-dev holds the header, the static library, the CMake package, man 3" \
  "4" "$(dpkg-deb -c "$WORK"/libplw-dev_*.deb | grep -cE 'include/plw.h$|libplw.a$|cmake/plw/plwConfig.cmake$|man3/LinkPlima.3')"

if [ "$(id -u)" -ne 0 ]; then
  echo "not root: the packages are not installed (CI runs as root)"
  finish
  exit 0
fi
for p in "${packages[@]}"; do
  if dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    echo "$p is installed on this machine already: left as it is, not tested here"
    finish
    exit 0
  fi
done
removed=0
remove() {
  [ "$removed" -eq 1 ] && return
  removed=1
  dpkg --purge "${packages[@]}" >"$WORK/purge.txt" 2>&1
}
trap 'remove; rm -rf "$WORK"' EXIT
out=$(dpkg -i "${debs[@]}" 2>&1)
expect_eq "dpkg -i: exit code" 0 "$?"
[ $? -eq 0 ] || printf '%s\n' "$out" | tail -10

cd "$WORK/out" || exit 1
bare() { env -i PATH=/usr/bin:/bin HOME="$WORK" "$@"; }
expect_eq "dezazur --version from /usr/bin" "$("$DEZAZUR" --version)" "$(bare /usr/bin/dezazur --version)"
flags=$(bare pkg-config --cflags --libs plw)
expect_eq "pkg-config finds plw in /usr" 0 "$?"
out=$(bare cc /usr/share/doc/dezazur/play_plw.c $flags -o play 2>&1)
expect_eq "cc builds the installed C example" "" "$out"
printf 'SPEED HYPERFAST\n4C 4\n4E 4\n4G 4\nENDPLW\n' >tune.mus
bare /usr/bin/dezazur --compile -q tune.mus
expect_eq "the installed dezazur compiles" 0 "$?"
bare SDL_AUDIODRIVER=dummy ./play tune.plw </dev/null >/dev/null
expect_eq "the C example plays the tune" 0 "$?"
out=$(bare SDL_AUDIODRIVER=dummy python3 /usr/share/doc/dezazur/play_plw.py tune.plw 2>&1)
expect_eq "the Python example finds the library by find_library and plays" 0 "$?"
# Debian's fpc finds the unit with no options: fp-units-plw links its
# folder into fpc's units folder, as Debian's fp-units packages put theirs.
bare /usr/bin/dezazur -q --pas tune.mus
out=$(bare fpc -v0 tune.pas 2>&1)
expect_eq "fpc builds the exported program with no options: exit code" 0 "$?"
[ -x tune ] || printf '%s\n' "$out" | tail -10
checks=$((checks + 1))
man -w 3 LinkPlima >/dev/null 2>&1 || fail "man 3 LinkPlima finds no page"
if [ -f /usr/share/bash-completion/bash_completion ]; then
  out=$(bare bash -c 'source /usr/share/bash-completion/bash_completion
    _completion_loader dezazur 2>/dev/null; complete -p dezazur' 2>&1)
  expect_eq "bash finds the completion" "complete -F _dezazur dezazur" "$out"
fi
# A DOS program from the package alone, and from the build tree's ready
# player when `make dos` built it there: the same bytes.
printf 'SPEED FAST\n4C 4\n4E 4\nP 2\n4G 8\nENDPLW\n' >dos.mus
said=$(bare /usr/bin/dezazur --exe DOS.EXE dos.mus 2>&1)
expect_eq "dezazur --exe from the package: exit code" 0 "$?"
check "dezazur --exe from the package: not the ready player's road: $said" \
  grep -qF "the ready player /usr/share/dezazur/dos/player.exe filled in" <<<"$said"
tree_dos=$(dirname "$DEZAZUR")/dos
if [ -f "$tree_dos/player.exe" ]; then
  mkdir -p tree/bin/dos
  cp "$DEZAZUR" tree/bin/
  cp "$tree_dos/player.exe" tree/bin/dos/
  bare tree/bin/dezazur -q --exe TREE.EXE dos.mus
  check "the package's DOS program is not the build tree's player road's" cmp -s DOS.EXE TREE.EXE
  # Played in DOSBox under RUN (dos/tests/run.pas, built by the tree's
  # toolchain), which ends it with a key and keeps its screen.
  if command -v dosbox >/dev/null && [ -x "$tree_dos/bin/ppcross8086" ]; then
    mkdir -p dosc
    cp DOS.EXE "$SRC/dos/tests/run.pas" dosc/
    (cd dosc && "$tree_dos/bin/ppcross8086" -n -Mtp -Tmsdos -WmSmall -CX -XX -O2 -vew \
      -Fu"$tree_dos/units" -Fo"$tree_dos/units" run.pas >run.log 2>&1)
    printf '[sdl]\noutput=surface\n[cpu]\ncycles=max\n[mixer]\nnosound=true\n[autoexec]\nmount c "%s"\nc:\n%s\nexit\n' \
      "$WORK/out/dosc" "RUN.EXE GO 40 DOS.EXE PAGES.BIN > RUN.TXT" >dosc/dosbox.conf
    mkdir -p dosc/home
    HOME=$WORK/out/dosc/home SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
      timeout 60 dosbox -conf dosc/dosbox.conf -exit >dosc/dosbox.log 2>&1
    expect_eq "the package's DOS program in DOSBox: RUN's report" "" "$(cat dosc/RUN.TXT 2>/dev/null)"
    expect_eq "the package's DOS program in DOSBox: its first line" "Playing DOS.MUS......." \
      "$(head -c 44 dosc/PAGES.BIN 2>/dev/null | tr -d '\007')"
  else
    echo "no DOSBox or no DOS toolchain in the build tree: the package's DOS program is not run"
  fi
else
  echo "no ready player in the build tree ($tree_dos): the package's DOS program is not compared"
fi
remove
checks=$((checks + 1))
[ -e /usr/bin/dezazur ] || [ -e /usr/include/plw.h ] && fail "the packages left files behind"
dpkg-query -W -f='${Status}\n' "${packages[@]}" 2>/dev/null | grep -q 'install ok installed' &&
  fail "a package is still installed"
finish
