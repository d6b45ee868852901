#!/usr/bin/env bash
# What a batch run costs a whole process, pair by pair against bare C
# programs: bench/startup.sh DEZAZUR [RUNS]
# Builds the timing harness and the two bare programs (startup_*.c), makes a
# two-line tune, and prints for each pair the medians of both wall times and
# the median of the ratios of each pair. Every program timed runs as it would
# installed, from a copy written whole (install(1) writes it so): a program
# as the linker left it, in pieces, starts up to 8 % slower here.
set -euo pipefail
dezazur=$(realpath "${1:?path to dezazur}")
runs=${2:-200}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
for c in pairs reader writer; do
  cc -O2 -o "$c.built" "$here/startup_$c.c"
  install -m 755 "$c.built" "$c"
done
install -m 755 "$dezazur" dezazur
dezazur=$work/dezazur
printf '4C 4\nENDPLW\n' >tiny.mus
"$dezazur" --compile -q tiny.mus
row() {  # row WHAT A... -- B...
  local what=$1
  shift
  printf '%-58s %s\n' "$what" "$(./pairs "$runs" -- "$@")"
}
printf '%-58s %s\n' "run (A against B)" "A median  B median  A/B median"
row "--compile tiny.mus  /  reader" "$dezazur" --compile -q tiny.mus -- ./reader tiny.mus
row "--compile tiny.mus  /  reader + careful write" \
  "$dezazur" --compile -q tiny.mus -- ./writer tiny.mus out.plw
row "reader + careful write  /  reader" ./writer tiny.mus out.plw -- ./reader tiny.mus
row "--compile -o - tiny.mus  /  reader" "$dezazur" --compile -q -o - tiny.mus -- ./reader tiny.mus
row "--list tiny.mus  /  reader" "$dezazur" --list tiny.mus -- ./reader tiny.mus
row "--version  /  reader" "$dezazur" --version -- ./reader tiny.mus
