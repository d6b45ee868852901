#!/usr/bin/env bash
# Checks that every #include "..." of src/ stays inside what src/LAYERS lets
# its room reach; prints each file and include that does not, and fails.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
layers="$top/src/LAYERS"
declare -A below=()
rooms=()
while IFS= read -r line; do
  line=${line%%#*}
  [[ $line =~ ^[[:space:]]*$ ]] && continue
  room=${line%%:*}
  room=${room//[[:space:]]/}
  rooms+=("$room")
  below[$room]=${line#*:}
done <"$layers"

# Every room a room may reach: itself and, transitively, the rooms below it.
declare -A reach=()
reach_of() {
  local room=$1 out=" $1 " r
  for r in ${below[$room]:-}; do out+="$(reach_of "$r") "; done
  printf '%s' "$out"
}
for r in "${rooms[@]}"; do reach[$r]=$(reach_of "$r"); done

# The room of a path under src/: the longest room name that is its folder.
room_of() {
  local dir=$1 best="" r
  for r in "${rooms[@]}"; do
    [[ $r == main ]] && continue
    if [[ $dir == "$r" ]] && ((${#r} > ${#best})); then best=$r; fi
  done
  [[ -z $best && $dir == . ]] && best=main
  printf '%s' "$best"
}

fail=0
cd "$top/src"
while IFS= read -r file; do
  dir=$(dirname "$file")
  dir=${dir#./}
  room=$(room_of "$dir")
  if [[ -z $room ]]; then
    echo "check_layers: $file: folder '$dir' is no room of src/LAYERS"
    fail=1
    continue
  fi
  allowed=${reach[$room]}
  case $file in
    *_test.cc | *_bench.cc) allowed+=" ${reach[testing]}" ;;
  esac
  while IFS= read -r inc; do
    target=${inc#*\"}
    target=${target%\"*}
    [[ $target == */* ]] || continue  # a system or library header
    troom=$(room_of "$(dirname "$target")")
    [[ -z $troom ]] && continue      # gtest/gtest.h and the like
    if [[ $allowed != *" $troom "* ]]; then
      echo "check_layers: $file includes \"$target\": room '$room' may not reach '$troom'"
      fail=1
    fi
  done < <(grep -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" || true)
done < <(find . -name '*.cc' -o -name '*.h' | sed 's#^\./##' | sort)
if ((fail)); then
  echo "check_layers: includes outside src/LAYERS (see above)"
  exit 1
fi
echo "check_layers: every include within src/LAYERS"
