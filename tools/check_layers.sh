#!/usr/bin/env bash
# Checks that every #include "..." of src/ stays inside what src/LAYERS lets
# its module reach; prints each file and include that does not, and fails.
#   tools/check_layers.sh            the includes, and that they make no circle
#   tools/check_layers.sh --builds   the test and benchmark programs: each
#                                    compiles only its module, the modules below
#                                    and its kit (a fresh build folder made
#                                    with CMake for Ninja, whose plan lists
#                                    every compile a target needs)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
declare -A below=() kit=()
modules=()
# The modules and kits as tools/layers.sh reads src/LAYERS.
layers=$(bash "$top/tools/layers.sh")
while read -r kind module rest; do
  if [[ $kind == module ]]; then
    modules+=("$module")
    below[$module]=$rest
  else
    kit[$module]=$rest
  fi
done <<<"$layers"

# Every module a module may reach: itself and, transitively, the modules below it.
declare -A reach=()
reach_of() {
  local module=$1 out=" $1 " r
  for r in ${below[$module]:-}; do out+="$(reach_of "$r") "; done
  printf '%s' "$out"
}
for r in "${modules[@]}"; do reach[$r]=$(reach_of "$r"); done

# The module of a path under src/: the longest module name that is its folder.
module_of() {
  local dir=$1 best="" r
  for r in "${modules[@]}"; do
    [[ $r == main ]] && continue
    if [[ $dir == "$r" ]] && ((${#r} > ${#best})); then best=$r; fi
  done
  [[ -z $best && $dir == . ]] && best=main
  printf '%s' "$best"
}

# The test and benchmark programs of the modules, built from nothing: every
# file compiled must stand in a module that the program's module or its kit
# reaches.
check_builds() {
  local target module allowed src smodule count bad=0
  build_dir=$(mktemp -d "${TMPDIR:-/tmp}/dezazur-layers.XXXXXX")
  trap 'rm -rf "$build_dir"' EXIT
  local dir=$build_dir
  cmake -S "$top" -B "$dir" -G Ninja -DDEZAZUR_TESTS=ON -DDEZAZUR_BENCH=ON >"$dir/configure.log" 2>&1 ||
    { cat "$dir/configure.log"; return 1; }
  for module in "${modules[@]}"; do
    for target in "${module//\//_}_test" "${module//\//_}_bench"; do
      ninja -C "$dir" -t query "$target" >/dev/null 2>&1 || continue
      allowed=${reach[$module]}
      for k in ${kit[$module]:-}; do allowed+=" ${reach[$k]}"; done
      count=0
      while IFS= read -r src; do
        src=${src#"$top/src/"}
        [[ $src == */* ]] || smodule=main
        [[ $src == */* ]] && smodule=$(module_of "$(dirname "$src")")
        count=$((count + 1))
        if [[ $allowed != *" $smodule "* ]]; then
          echo "check_layers: $target compiles src/$src of module '$smodule'"
          bad=1
        fi
      done < <(ninja -C "$dir" -t commands "$target" | grep -o -- " -c $top/src/[^ ]*" | sed 's/^ -c //')
      echo "check_layers: $target compiles $count files"
    done
  done
  if ((bad)); then
    echo "check_layers: a program compiles a module it does not stand on (see above)"
    return 1
  fi
  echo "check_layers: every test and benchmark program compiles only its modules and kit"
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
  module=$(module_of "$dir")
  if [[ -z $module ]]; then
    echo "check_layers: $file: folder '$dir' is no module of src/LAYERS"
    fail=1
    continue
  fi
  allowed=${reach[$module]}
  case $file in
    *_test.cc | *_test.h | *_bench.cc)
      for k in ${kit[$module]:-}; do allowed+=" ${reach[$k]}"; done
      ;;
  esac
  while IFS= read -r inc; do
    target=${inc#*\"}
    target=${target%\"*}
    [[ $target == */* ]] || continue  # a system or library header
    [[ -f $target ]] && edges+="${file%.*} ${target%.*}"$'\n'
    tmodule=$(module_of "$(dirname "$target")")
    [[ -z $tmodule ]] && continue      # gtest/gtest.h and the like
    if [[ $allowed != *" $tmodule "* ]]; then
      echo "check_layers: $file includes \"$target\": module '$module' may not reach '$tmodule'"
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
