# The player library as a programmer builds against it: plw.h compiles with
# -pedantic-errors in every C and C++ standard gcc and clang know from C89
# and C++98 on; then, installed into a scratch prefix, a program links the
# static library through pkg-config --static and one finds it through CMake's
# find_package; the Python example plays a tune by the prefix's path; the
# Pascal unit loads a file by a String. Every one of them plays through SDL's
# disk driver to the tune's end.
source "$(dirname "$0")/lib.sh"

BUILD=$(dirname "$DEZAZUR")
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$WORK/out.raw"

# Every declaration of the header used once.
cat >"$WORK/all.c" <<'C'
#include <plw.h>
static const PlimaPhase tune[] = {{0, 0, 0}, {4, 1, 1}, {0, 1, 0}, {0, 1, 0}};
int main(void) {
  PlimaStatus s;
  int ok = LoadPlimaMEMO(2, tune) && LoadPlimaData(tune, 0) == 0 && PLW_VERSION == PlimaVersion();
  LinkPlima(PLIMA_ON);
  SetPlimaSpeed(PLIMA_HYPERFAST);
  ok = ok && SetPlimaRange(1, 2);
  ResetPlima();
  SetPlimaSpeed(PLIMA_HYPERFAST);
  SetPlima(PLIMA_ON);
  while (GetPlimaStatus(&s) && s.Playing) {
  }
  RestartPlima();
  LinkPlima(PLIMA_OFF);
  return ok && s.Ended && s.HasEnd && s.Length == 3 && PlimaErrorCode() == PLIMA_ERROR_NONE &&
                 *PlimaError() == '\0' ? 0 : 1;
}
C
for cc in gcc clang; do
  for std in c89 gnu89 c99 gnu99 c11 c17; do
    out=$($cc -std=$std -pedantic-errors -Wall -Wextra -fsyntax-only -I"$SRC/src/plw" \
      -I"$BUILD/include" -x c "$WORK/all.c" 2>&1)
    expect_eq "$cc -std=$std -pedantic-errors compiles plw.h" "" "$out"
  done
done
for cxx in g++ clang++; do
  for std in c++98 c++03 c++11 c++14 c++17 c++20; do
    out=$($cxx -std=$std -pedantic-errors -Wall -Wextra -fsyntax-only -I"$SRC/src/plw" \
      -I"$BUILD/include" -x c++ "$WORK/all.c" 2>&1)
    expect_eq "$cxx -std=$std -pedantic-errors compiles plw.h" "" "$out"
  done
done

P="$WORK/prefix"
out=$(cmake --install "$BUILD" --prefix "$P" 2>&1)
expect_eq "cmake --install: exit code" 0 "$?"
export PKG_CONFIG_PATH="$P/lib/pkgconfig"

# Without Free Pascal the install is whole but for the compiled unit: one
# line says so, exit code 0 (the install script as CMake wrote it, with the
# compiler's path made one that does not exist).
fpc_path=$(sed -n 's/^FPC:FILEPATH=//p' "$BUILD/CMakeCache.txt")
if [ -n "$fpc_path" ]; then
  sed "s#$fpc_path#$WORK/no/fpc#g" "$BUILD/cmake_install.cmake" >"$WORK/install_nofpc.cmake"
  out=$(cd "$BUILD" && cmake -DCMAKE_INSTALL_PREFIX="$WORK/nofpc" -P "$WORK/install_nofpc.cmake" 2>&1)
  expect_eq "install without fpc: exit code" 0 "$?"
  expect_eq "install without fpc: one line says so" 1 "$(grep -c 'fpc is not installed' <<<"$out")"
  checks=$((checks + 1))
  [ -f "$WORK/nofpc/lib/libplw.a" ] && [ -f "$WORK/nofpc/share/doc/dezazur/play_plw.c" ] ||
    fail "install without fpc: the library or the examples are missing"
fi

# The static library: no libplw.so.1 needed at run time, none of the
# player's inner names exported to clash with a program's own.
cd "$WORK" || exit 1
out=$(cc all.c $(pkg-config --cflags plw) -Wl,--as-needed -l:libplw.a $(pkg-config --static --libs plw) \
  -o all_static 2>&1)
expect_eq "cc links libplw.a with pkg-config --static" "" "$out"
checks=$((checks + 1))
readelf -d all_static | grep -q 'NEEDED.*libplw' && fail "the static program needs libplw.so"
./all_static
expect_eq "the static program plays the tune to its end" 0 "$?"
expect_eq "libplw.a's global names: the C calls alone" \
  "GetPlimaStatus LinkPlima LoadPlimaData LoadPlimaFile LoadPlimaMEMO PlimaError PlimaErrorCode PlimaVersion ResetPlima RestartPlima SetPlima SetPlimaRange SetPlimaSpeed" \
  "$(nm -g --defined-only "$P/lib/libplw.a" | awk '$2 ~ /^[TDBR]$/ {print $3}' | sort | tr '\n' ' ' | sed 's/ $//')"
cat >"$WORK/position.c" <<'C'
#include <plw.h>
unsigned short Position, Speed, BeginPos;
int main(void) { return PlimaVersion() == PLW_VERSION ? Position + Speed + BeginPos : 1; }
C
out=$(cc position.c $(pkg-config --cflags plw) -Wl,--as-needed -l:libplw.a $(pkg-config --static --libs plw) \
  -o position 2>&1 && ./position)
expect_eq "a program's own Position, Speed and BeginPos beside libplw.a" "0" "$?"

# find_package(plw): the shared and the static imported target.
mkdir -p "$WORK/cmake_project" && cd "$WORK/cmake_project" || exit 1
cp "$WORK/all.c" .
cat >CMakeLists.txt <<'CM'
cmake_minimum_required(VERSION 3.16)
project(uses_plw C CXX)
find_package(plw 1.10 REQUIRED)
add_executable(shared_all all.c)
target_link_libraries(shared_all PRIVATE plw::plw)
add_executable(static_all all.c)
target_link_libraries(static_all PRIVATE plw::plw_static)
CM
out=$(cmake -S . -B b -DCMAKE_PREFIX_PATH="$P" 2>&1 && cmake --build b 2>&1)
expect_eq "find_package(plw): configure and build" 0 "$?"
[ $? -ne 0 ] || printf '%s\n' "$out" | tail -5
for t in shared_all static_all; do
  ./b/$t
  expect_eq "find_package(plw): $t plays the tune to its end" 0 "$?"
done

# The Python example, by the prefix's path; a compiled tune of the examples.
cd "$WORK" || exit 1
printf 'SPEED HYPERFAST\n4C 4\n4E 4\n4G 4\nENDPLW\n' >tune.mus
"$DEZAZUR" --compile -q tune.mus || fail "the tune does not compile"
out=$(python3 "$P/share/doc/dezazur/play_plw.py" tune.plw "$P" 2>&1)
expect_eq "play_plw.py plays the tune to its end" 0 "$?"
checks=$((checks + 1))
grep -q "libplw 1.10.0: playing tune.plw" <<<"$out" || fail "play_plw.py: $out"

# The Pascal unit, in its own mode: LoadPlimaFile(ParamStr(1)).
if command -v fpc >/dev/null; then
  cat >"$WORK/byname.pas" <<'PAS'
PROGRAM ByName;
USES PLW;
VAR S : PlimaStatus;
BEGIN
  IF NOT LoadPlimaFile(ParamStr(1)) THEN BEGIN WriteLn(PlimaError); Halt(2) END;
  GetPlimaStatus(S);
  IF NOT S.HasEnd THEN Halt(3);
  LinkPlima(ON); SetPlimaSpeed(HYPERFAST); SetPlima(ON);
  REPEAT GetPlimaStatus(S) UNTIL NOT S.Playing;
  LinkPlima(OFF);
  IF S.Ended THEN Halt(0) ELSE Halt(4)
END.
PAS
  out=$(fpc -vw "-Fu$P/lib/dezazur/fpc" byname.pas 2>&1)
  expect_eq "fpc builds LoadPlimaFile(ParamStr(1))" 0 "$?"
  [ -x byname ] && { ./byname tune.plw; expect_eq "the Pascal program plays to the end" 0 "$?"; }
fi
finish
