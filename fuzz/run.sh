#!/usr/bin/env bash
# Runs a fuzzer for a time: fuzz/run.sh FUZZER SECONDS
# The seed corpus is the project's own files: for the compile fuzzer the
# sources (the examples and the tests'), for the loader the .PLW files, for
# the language server the frames of fuzz/lsp_corpus, and for each reader of
# tunes from elsewhere its seeds in fuzz/seeds/.
set -euo pipefail
fuzzer=$(realpath "$1")
seconds=${2:-30}
here=$(cd "$(dirname "$0")" && pwd)
top=$(dirname "$here")
corpus=$(mktemp -d)
findings=$(mktemp -d)
work=$(mktemp -d)  # where a fuzz target writes its own files (FUZZ.MUS, FUZZ.PLW)
# The corpus and the work folder go; the findings stay only when there are some.
trap 'rm -rf "$corpus" "$work"; rmdir "$findings" 2>/dev/null || true' EXIT
dict=()
name=$(basename "$fuzzer")
if [[ $name == lsp_* ]]; then
  cp "$top"/fuzz/lsp_corpus/* "$corpus"/
  max_len=8192
elif [[ $name == *_reader_fuzzer ]]; then
  cp "$here/seeds/${name%_reader_fuzzer}"/* "$corpus"/
  max_len=8192
elif [[ $name == load_* ]]; then
  find "$top/src" -path '*/testdata/*.plw' -exec cp {} "$corpus"/ \;
  max_len=8100
else
  cp "$top"/examples/*.mus "$corpus"/
  find "$top/src" -path '*/testdata/*.mus' -exec cp {} "$corpus"/ \;
  dict=(-dict="$here/mus.dict")
  max_len=4096
fi
cd "$work"
"$fuzzer" -max_total_time="$seconds" "${dict[@]}" -max_len=$max_len -timeout=10 \
  -print_final_stats=1 -artifact_prefix="$findings/" "$corpus" 2>&1 | tail -25
if [ -n "$(ls -A "$findings")" ]; then echo "findings are in $findings"; fi
