#!/usr/bin/env bash
# The one reader of src/LAYERS. Prints the modules in a plain form, from the
# bottom up, for CMake (at configure time), the Makefile and
# tools/check_layers.sh:
#   module NAME BELOW...   a module and the modules just below it
#   kit NAME KIT...      the test kit of a module's tests and benchmarks
# Comments (from #) and blank lines are dropped; a line of neither form, or a
# name that is not a module, fails with its line number.
#   tools/layers.sh           both kinds of line
#   tools/layers.sh modules     the modules' names alone, one a line
set -euo pipefail
layers="$(cd "$(dirname "$0")/.." && pwd)/src/LAYERS"
name='[a-z][a-z/]*'
modules=() kits=() n=0
while IFS= read -r line || [[ -n $line ]]; do
  n=$((n + 1))
  line=${line%%#*}
  [[ $line =~ ^[[:space:]]*$ ]] && continue
  if [[ $line =~ ^tests[[:space:]]+([^:]+):(.*)$ ]]; then
    read -ra names <<<"${BASH_REMATCH[1]}"
    read -ra kit <<<"${BASH_REMATCH[2]}"
    for r in "${names[@]}"; do kits+=("kit $r${kit[*]:+ ${kit[*]}}"); done
  elif [[ $line =~ ^[[:space:]]*($name)[[:space:]]*:(.*)$ ]]; then
    module=${BASH_REMATCH[1]}
    read -ra below <<<"${BASH_REMATCH[2]}"
    modules+=("module $module${below[*]:+ ${below[*]}}")
  else
    echo "$layers:$n: neither 'module: below...' nor 'tests modules: kit'" >&2
    exit 1
  fi
  for w in ${BASH_REMATCH[2]}; do
    [[ $w =~ ^$name$ ]] || { echo "$layers:$n: '$w' is no module name" >&2; exit 1; }
  done
done <"$layers"
if [[ ${1:-} == modules ]]; then
  for r in "${modules[@]}"; do r=${r#module }; echo "${r%% *}"; done
else
  printf '%s\n' "${modules[@]}" "${kits[@]}"
fi
