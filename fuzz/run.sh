#!/usr/bin/env bash
# Runs a fuzzer for a time: fuzz/run.sh FUZZER SECONDS
# The seed corpus is the project's own files: for the compile fuzzer the
# sources (the examples and the tests'), for the loader the .PLW files, for
# the language server the frames of fuzz/lsp_corpus and long ones made here
# (messages nested thousands deep, a tune of thousands of nested blocks,
# with a dictionary of their pieces), and for each reader of tunes from
# elsewhere its seeds in fuzz/seeds/.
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
# N copies of the text.
repeat() { local out=""; for ((i = 0; i < $1; ++i)); do out+=$2; done; printf '%s' "$out"; }
# The frame of a body.
frame() { local LC_ALL=C; printf 'Content-Length: %d\r\n\r\n%s' "${#1}" "$1"; }
if [[ $name == lsp_* ]]; then
  cp "$top"/fuzz/lsp_corpus/* "$corpus"/
  m='"jsonrpc":"2.0"'
  frame "{$m,\"id\":1,\"method\":\"textDocument/hover\",\"params\":$(repeat 30000 '[')$(repeat 30000 ']')}" \
    >"$corpus/deep_params"
  frame "{$m,\"method\":\"x\",\"id\":$(repeat 20000 '{"a":')1$(repeat 20000 '}')}" >"$corpus/deep_id"
  frame "{$m,\"method\":\"textDocument/didOpen\",\"params\":{\"textDocument\":{\"uri\":\"file:///d.mus\",\"version\":1,\"text\":\"$(repeat 1500 'REPEAT 1\n')4C 1\\n$(repeat 1500 'ENDREP\n')\"}}}" \
    >"$corpus/deep_blocks"
  frame "{$m,\"id\":2,\"method\":\"textDocument/documentSymbol\",\"params\":{\"textDocument\":{\"uri\":\"file:///d.mus\"}}}" \
    >>"$corpus/deep_blocks"
  frame "{$m,\"method\":\"textDocument/didChange\",\"params\":{\"textDocument\":{\"uri\":\"file:///f.mus\",\"version\":1e300},\"contentChanges\":[{\"range\":{\"start\":{\"line\":1e19,\"character\":0},\"end\":{\"line\":1,\"character\":0}},\"text\":\"; \\ud800\\n\"}]}}" \
    >"$corpus/lone_surrogate"
  dict=(-dict="$here/lsp.dict")
  max_len=262144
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
