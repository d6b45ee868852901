# Shared helpers of the end-to-end tests: bash tests/e2e/X_test.sh DEZAZUR SOURCE_DIR
set -uo pipefail
DEZAZUR=$(realpath "${1:?path to dezazur}")
SRC=$(realpath "${2:?source dir}")
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
failures=0
checks=0
# The report goes to the test's own standard output (descriptor 3), also
# from a check whose command's output is sent elsewhere.
exec 3>&1

fail() {
  echo "FAIL: $*" >&3
  failures=$((failures + 1))
}

# check WHAT COMMAND...: one check; fails with WHAT unless the command
# succeeds. "check WHAT ! COMMAND..." fails with WHAT when it succeeds. The
# command runs in this shell, with the caller's standard input (so a
# here-string after the call reaches it).
check() {
  local check_what=$1 check_negated=0
  shift
  if [ "$1" = "!" ]; then
    check_negated=1
    shift
  fi
  checks=$((checks + 1))
  if "$@"; then
    [ "$check_negated" -eq 0 ] || fail "$check_what"
  else
    [ "$check_negated" -eq 1 ] || fail "$check_what"
  fi
  return 0
}

# wait_file PATH [SECONDS]: waits until the file is there and not empty, 10
# seconds unless told; false when it never is.
wait_file() {
  local i
  for i in $(seq 1 $((${2:-10} * 50))); do
    [ -s "$1" ] && return 0
    sleep 0.02
  done
  return 1
}

# expect_eq WHAT EXPECTED ACTUAL
expect_eq() {
  check "$1" [ "$2" = "$3" ]
  [ "$2" = "$3" ] || diff <(printf '%s\n' "$2") <(printf '%s\n' "$3") | head -20
}

finish() {
  if [ "$failures" -ne 0 ]; then
    echo "$failures of $checks checks failed"
    exit 1
  fi
  echo "all $checks checks passed"
}
