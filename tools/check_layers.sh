#!/usr/bin/env bash
# Checks that every #include "..." of src/ stays inside what src/LAYERS lets
# its room reach; prints each file and include that does not, and fails.
#   tools/check_layers.sh            the includes, and that they make no circle
#   tools/check_layers.sh --builds   the test and benchmark programs: each
#                                    compiles only its room, the rooms below
#                                    and its kit (a fresh build folder made
#                                    with CMake for Ninja, whose plan lists
#                                    every compile a target needs)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
declare -A below=() kit=()
rooms=()
# The rooms and kits as tools/layers.sh reads src/LAYERS.
layers=$(bash "$top/tools/layers.sh")
while read -r kind room rest; do
  if [[ $kind == room ]]; then
    rooms+=("$room")
    below[$room]=$rest
  else
    kit[$room]=$rest
  fi
done <<<"$layers"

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

# The test and benchmark programs of the rooms, built from nothing: every
# file compiled must stand in a room that the program's room or its kit
# reaches.
check_builds() {
  local target room allowed src sroom count bad=0
  build_dir=$(mktemp -d "${TMPDIR:-/tmp}/dezazur-layers.XXXXXX")
  trap 'rm -rf "$build_dir"' EXIT
  local dir=$build_dir
  cmake -S "$top" -B "$dir" -G Ninja -DDEZAZUR_TESTS=ON -DDEZAZUR_BENCH=ON >"$dir/configure.log" 2>&1 ||
    { cat "$dir/configure.log"; return 1; }
  for room in "${rooms[@]}"; do
    for target in "${room//\//_}_test" "${room//\//_}_bench"; do
      ninja -C "$dir" -t query "$target" >/dev/null 2>&1 || continue
      allowed=${reach[$room]}
      for k in ${kit[$room]:-}; do allowed+=" ${reach[$k]}"; done
      count=0
      while IFS= read -r src; do
        src=${src#"$top/src/"}
        [[ $src == */* ]] || sroom=main
        [[ $src == */* ]] && sroom=$(room_of "$(dirname "$src")")
        count=$((count + 1))
        if [[ $allowed != *" $sroom "* ]]; then
          echo "check_layers: $target compiles src/$src of room '$sroom'"
          bad=1
        fi
      done < <(ninja -C "$dir" -t commands "$target" | grep -o -- " -c $top/src/[^ ]*" | sed 's/^ -c //')
      echo "check_layers: $target compiles $count files"
    done
  done
  if ((bad)); then
    echo "check_layers: a program compiles a room it does not stand on (see above)"
    return 1
  fi
  echo "check_layers: every test and benchmark program compiles only its rooms and kit"
}
if [[ ${1:-} == --builds ]]; then
  check_builds
  exit
fi

fail=0
edges=""  # unit includes unit: one line each, a unit being a header with its .cc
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
    *_test.cc | *_test.h | *_bench.cc)
      for k in ${kit[$room]:-}; do allowed+=" ${reach[$k]}"; done
      ;;
  esac
  while IFS= read -r inc; do
    target=${inc#*\"}
    target=${target%\"*}
    [[ $target == */* ]] || continue  # a system or library header
    [[ -f $target ]] && edges+="${file%.*} ${target%.*}"$'\n'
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

# No circle of units: tsort fails on one, naming the units in it.
if ! loops=$(printf '%s' "$edges" | tsort 2>&1 >/dev/null) || [[ -n $loops ]]; then
  echo "check_layers: units that include each other, in a circle:"
  printf '%s\n' "$loops"
  exit 1
fi
echo "check_layers: no circle of includes"
