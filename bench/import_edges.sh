#!/usr/bin/env bash
# What the import's edges cost a whole process, time and peak memory
# (/usr/bin/time): a MIDI file of 800,000 broken tracks and one whole
# (7.2 MB), and a PLAY string of 8 MB of note letters (refused at its
# millionth note).
#   bench/import_edges.sh DEZAZUR
set -euo pipefail
dezazur=$(realpath "${1:?path to dezazur}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
python3 - <<'PY'
import struct
broken = b"MTrk" + struct.pack(">I", 1) + b"\xf4"  # a delta that never ends
good = b"\x00\x90\x3c\x40\x60\x80\x3c\x00\x00\xff\x2f\x00"
with open("broken.mid", "wb") as f:
    f.write(b"MThd" + struct.pack(">IHHH", 6, 1, 0xFFFF, 96) + broken * 800000)
    f.write(b"MTrk" + struct.pack(">I", len(good)) + good)
with open("notes.play", "w") as f:
    f.write("C" * (8 * 1024 * 1024 - 100))
PY
for f in broken.mid notes.play; do
  /usr/bin/time -q -o time -f '%e s, %M KB at most' "$dezazur" --list "$f" >out 2>err || true
  printf '%-12s %-24s %s lines of diagnostics, the last: %s\n' "$f" "$(cat time)" \
    "$(grep -c . err)" "$(tail -n 1 err | cut -c1-80)"
done
