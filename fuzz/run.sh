#!/usr/bin/env bash
# Runs the compile fuzzer for a time: fuzz/run.sh FUZZER SECONDS
# The seed corpus is the project's own sources: the examples and the tests'.
set -euo pipefail
fuzzer=$(realpath "$1")
seconds=${2:-30}
here=$(cd "$(dirname "$0")" && pwd)
top=$(dirname "$here")
corpus=$(mktemp -d)
findings=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
cp "$top"/examples/*.mus "$corpus"/
find "$top/src" -path '*/testdata/*.mus' -exec cp {} "$corpus"/ \;
cd "$findings"
"$fuzzer" -max_total_time="$seconds" -dict="$here/mus.dict" -max_len=4096 -timeout=10 \
  -print_final_stats=1 -artifact_prefix="$findings/" "$corpus" 2>&1 | tail -25
echo "findings (if any) are in $findings"
