#!/usr/bin/env bash
# The DOS toolchain, made here from Debian's packages alone: a Free Pascal
# cross-compiler for i8086-msdos built from the compiler sources of
# fpc-source-3.2.2 with Debian's fpc, its run-time units in the small memory
# model, the start-up code (prt0s.asm, NASM) and the unit PLW.
#
#   dos/toolchain.sh compiler OUT   OUT/bin/ppcross8086
#   dos/toolchain.sh units OUT      OUT/units: the start-up object, system,
#                                   strings, dos, ports, objpas, crt and plw
#   dos/toolchain.sh all OUT        both
#   dos/toolchain.sh player OUT PAS OUT/player.exe: the ready player, the
#                                   program PAS (the build writes it, see
#                                   src/writers/dos_exe_image.h) compiled
#                                   against OUT/units as dezazur --exe
#                                   compiles a tune's program
#
# The compiler's own internal OMF assembler and MZ linker do the rest, so no
# other assembler or linker is involved; nothing is fetched. The compiler
# is relocatable: a program is compiled with -n and the unit folder given,
# as dezazur --exe does (see FLAGS below).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
step=${1:-}
out=${2:-}
pas=${3:-}
if [ -z "$step" ] || [ -z "$out" ] || { [ "$step" = player ] && [ -z "$pas" ]; }; then
  echo "usage: $0 compiler|units|all OUT, or $0 player OUT PAS" >&2
  exit 2
fi
mkdir -p "$out"
out=$(cd "$out" && pwd)

FPCSRC=${FPCSRC:-/usr/share/fpcsrc/3.2.2}
FPC=${FPC:-fpc}
NASM=${NASM:-nasm}
# The English messages that fp-compiler ships for its compiler.
msg_file() {
  local f
  for f in /usr/lib/*/fpc/"$("$FPC" -iV 2>/dev/null)"/msg/errore.msg; do
    [ -f "$f" ] && { echo "$f"; return; }
  done
  echo /usr/lib/fpc/msg/errore.msg
}

missing() {
  echo "dos/toolchain.sh: $1 is missing: $2" >&2
  exit 1
}

# How every DOS unit and program is compiled: no configuration file, the
# small model, code in sections of their own (without them the system
# unit's code does not fit one segment), linked smart. The unit PLW and the
# programs are in the TP dialect (-Mtp) besides.
FLAGS=(-n -Tmsdos -WmSmall -CX -XX -O2)

build_compiler() {
  command -v "$FPC" >/dev/null || missing fpc "install the Debian package fp-compiler"
  [ -f "$FPCSRC/compiler/pp.pas" ] || missing "$FPCSRC" "install the Debian package fpc-source-3.2.2"
  local msgfile
  msgfile=${MSGFILE:-$(msg_file)}
  [ -f "$msgfile" ] || missing "the compiler's message file $msgfile" "install fp-compiler"
  local work=$out/work/compiler
  rm -rf "$work"
  mkdir -p "$work/units" "$work/msg" "$out/bin"
  local src=$FPCSRC/compiler
  # The message table the compiler sources include, from the English
  # messages of the installed fpc.
  "$FPC" -v0 -FE"$work" -FU"$work/units" "$src/utils/msg2inc.pp" >"$work/msg2inc.log" 2>&1 \
    || { cat "$work/msg2inc.log" >&2; exit 1; }
  (cd "$work/msg" && "$work/msg2inc" "$msgfile" msg msg) >"$work/msg.log" 2>&1 \
    || { cat "$work/msg.log" >&2; exit 1; }
  "$FPC" -v0 -di8086 -Sg -O2 \
    -Fu"$src" -Fu"$src/x86" -Fu"$src/i8086" -Fu"$src/systems" \
    -Fi"$src" -Fi"$src/x86" -Fi"$src/i8086" -Fi"$src/inc" -Fi"$work/msg" \
    -FU"$work/units" -FE"$work/units" -o"$work/ppcross8086" "$src/pp.pas" >"$work/compiler.log" 2>&1 \
    || { cat "$work/compiler.log" >&2; exit 1; }
  mv -f "$work/ppcross8086" "$out/bin/ppcross8086"
  rm -rf "$work"
}

build_units() {
  command -v "$NASM" >/dev/null || missing nasm "install the Debian package nasm"
  [ -x "$out/bin/ppcross8086" ] || missing "$out/bin/ppcross8086" "run $0 compiler $out first"
  [ -f "$FPCSRC/rtl/msdos/system.pp" ] || missing "$FPCSRC" "install the Debian package fpc-source-3.2.2"
  local units=$out/units new=$out/units.new
  rm -rf "$new"
  mkdir -p "$new"
  "$NASM" -f obj -o "$new/prt0s.o" "$here/prt0s.asm"
  local rtl=$FPCSRC/rtl console=$FPCSRC/packages/rtl-console/src
  local pc=("$out/bin/ppcross8086" "${FLAGS[@]}" -vw- -Fi"$rtl/inc" -Fi"$rtl/i8086" -Fi"$rtl/msdos"
            -Fu"$new" -FU"$new" -FE"$new")
  if ! { "${pc[@]}" -Us -Sg "$rtl/msdos/system.pp" &&
         "${pc[@]}" "$rtl/inc/strings.pp" &&
         "${pc[@]}" "$rtl/msdos/dos.pp" &&
         "${pc[@]}" "$rtl/msdos/ports.pp" &&
         "${pc[@]}" -Fi"$rtl/objpas" "$rtl/objpas/objpas.pp" &&
         "${pc[@]}" -Fi"$console/inc" -Fi"$console/msdos" "$console/msdos/crt.pp" &&
         "${pc[@]}" -Mtp -vw "$here/plw.pas"; } >"$new/build.log" 2>&1; then
    cat "$new/build.log" >&2
    rm -rf "$new"
    exit 1
  fi
  rm -f "$new/build.log"
  rm -rf "$units"
  mv "$new" "$units"
}

build_player() {
  [ -f "$out/units/plw.ppu" ] || missing "$out/units" "run $0 units $out first"
  local work=$out/work/player
  rm -rf "$work"
  mkdir -p "$work"
  cp "$pas" "$work/player.pas"
  (cd "$work" && "$out/bin/ppcross8086" "${FLAGS[@]}" -Mtp -vew -Fu"$out/units" -Fo"$out/units" \
     player.pas) >"$work/player.log" 2>&1 || { cat "$work/player.log" >&2; exit 1; }
  mv -f "$work/player.exe" "$out/player.exe"
  rm -rf "$work"
}

case "$step" in
  compiler) build_compiler ;;
  units) build_units ;;
  all) build_compiler; build_units ;;
  player) build_player ;;
  *) echo "usage: $0 compiler|units|all OUT, or $0 player OUT PAS" >&2; exit 2 ;;
esac
