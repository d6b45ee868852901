#!/usr/bin/env bash
# plw_static.sh OUT.a MAP OBJECTS... -- ARCHIVES...: the static player
# library. The library's objects and the archive members they need are
# linked into one relocatable object (ld -r pulls from the archives only
# what is used), whose global symbols are then cut down to the C names the
# version script MAP exports: a program linking libplw.a meets none of the
# player's inner names (Position, Speed, ...), so its own cannot clash.
set -euo pipefail
out=$1 map=$2
shift 2
objects=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do objects+=("$1"); shift; done
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
ld -r -o "$work/plw.o" "${objects[@]}" --start-group "$@" --end-group
# The names under "global:" in the version script.
sed -n '/global:/,/local:/p' "$map" | grep -oE '^[[:space:]]*[A-Za-z_][A-Za-z0-9_]*;' |
  tr -d ' ;\t' >"$work/keep.txt"
objcopy --keep-global-symbols="$work/keep.txt" "$work/plw.o"
rm -f "$out"
ar rcs "$out" "$work/plw.o"
