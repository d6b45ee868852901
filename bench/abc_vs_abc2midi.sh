#!/usr/bin/env bash
# The ABC import against abc2midi (Debian's abcmidi): each tune goes through
# the ABC import, and through abc2midi and the MIDI import; the two made
# sources' statements (the voice's notes and rests, tick for tick, after the
# same voice pick, with --legato so that nothing is changed after it) are
# compared line by line.
#   bench/abc_vs_abc2midi.sh build/dezazur [FILE.abc...]
# Without files: the examples the abcmidi package ships and the ABC
# fixtures of the tests. abc2midi's own touches are set aside: the grace
# notes it plays and the import passes over (-NGRA), its chord
# notes' stagger (%%MIDI chordattack 0), and the one MIDI unit it starts
# every note late (about 1 ms, which moves a note by a tick where its time
# falls within that of half a tick), taken back before the MIDI import, and
# the silence it leaves after the last note (a rest before ENDPLW).
# Prints one line a tune: the statements each way and how many differ.
set -uo pipefail
prog=$(realpath "${1:?path to dezazur}")
shift
src=$(cd "$(dirname "$0")/.." && pwd)
files=("$@")
if [ ${#files[@]} -eq 0 ]; then
  files=(/usr/share/doc/abcmidi/examples/*.abc "$src"/src/importers/testdata/*.abc)
fi
command -v abc2midi >/dev/null || { echo "abc2midi is missing (Debian package abcmidi)"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
total=0
differ=0
for f in "${files[@]}"; do
  [ -e "$f" ] || continue
  b=$(basename "$f" .abc)
  awk '/^X:/ && !d {print; print "%%MIDI chordattack 0"; d=1; next} {print}' "$f" >"$work/$b.abc"
  abc2midi "$work/$b.abc" -o "$work/$b.raw.mid" -silent -NGRA -NGUI >/dev/null 2>&1 || true
  if [ ! -s "$work/$b.raw.mid" ]; then
    echo "$b: abc2midi made nothing"
    continue
  fi
  # Every note-on one unit earlier (never before the event before it).
  midicsv "$work/$b.raw.mid" |
    awk -F', ' 'BEGIN{OFS=", "}
      $3=="Note_on_c" && $6!=0 && $2>0 && $2-1>=last[$1] {$2=$2-1}
      {last[$1]=$2; print}' |
    csvmidi >"$work/$b.mid" 2>/dev/null
  track=()
  [ "$(midicsv "$work/$b.mid" | awk -F', ' 'NR==1{print $4}')" = 1 ] && track=(--track 2)
  # The statements, a rest just before ENDPLW left out.
  body() { grep -v '^;' | awk '{ if (held != "") print held; held = $0 }
    END { if (held != "") print held }' | sed '$!N; /^ *P [0-9]*\nENDPLW$/s/.*\n//; P; D'; }
  "$prog" --list --legato "$work/$b.abc" 2>"$work/$b.err" | body >"$work/$b.a"
  "$prog" --list --legato "${track[@]}" "$work/$b.mid" 2>/dev/null | body >"$work/$b.m"
  if [ ! -s "$work/$b.a" ]; then
    echo "$b: the import refused it: $(grep -m1 'error' "$work/$b.err")"
    continue
  fi
  d=$(diff "$work/$b.a" "$work/$b.m" | grep -c '^[<>]')
  total=$((total + 1))
  [ "$d" -eq 0 ] || differ=$((differ + 1))
  echo "$b: abc $(wc -l <"$work/$b.a") lines, abc2midi $(wc -l <"$work/$b.m") lines, $d differ"
done
echo "tunes: $total, the same: $((total - differ))"
