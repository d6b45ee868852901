#!/usr/bin/env bash
# A tune of control phases only (`:A` / `JMP :A`, which never sounds: each
# tick steps until the step limit) against greensleeves_forever.mus, whole
# processes pair by pair (bench/startup_pairs.c): `--trace 100000` (a line a
# tick) and a `--render` of 600 s; and the render of a long control loop.
#   bench/control_tune.sh DEZAZUR [RUNS]     (RUNS: pairs a row, default 20)
set -euo pipefail
dezazur=$(realpath "${1:?path to dezazur}")
runs=${2:-20}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
cc -O2 -o pairs.built "$here/startup_pairs.c"
install -m 755 pairs.built pairs
install -m 755 "$dezazur" dezazur
printf ':A\nJMP :A\n' >control.mus
# X1 counting to zero inside a loop that counts X2, and an empty block of
# 65535 rounds: a state that does not come round within a tick.
printf ':A\nINC X1\nJNZ X1 :A\nINC X2\nREPEAT 65535\nENDREP\nJMP :A\n' >long.mus
cp "$here/../examples/greensleeves_forever.mus" green.mus
row() {  # row WHAT A... -- B...
  local what=$1
  shift
  printf '%-50s %s\n' "$what" "$(./pairs "$runs" -- "$@")"
}
printf '%-50s %s\n' "run (A against B)" "A median  B median  A/B median"
row "--trace 100000: control.mus  /  greensleeves" \
  ./dezazur -q --trace 100000 control.mus -- ./dezazur -q --trace 100000 green.mus
row "--render 600 s: control.mus  /  greensleeves" \
  ./dezazur -q --render c.wav --seconds 600 control.mus -- \
  ./dezazur -q --render g.wav --seconds 600 green.mus
row "--render 600 s: long.mus  /  greensleeves" \
  ./dezazur -q --render l.wav --seconds 600 long.mus -- \
  ./dezazur -q --render g.wav --seconds 600 green.mus
