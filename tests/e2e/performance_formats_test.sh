# The played-out performance as text: "--render OUT" to .rtttl, .bas, .beep
# and .grub (and --format to standard output). Each file is read back by a
# reader of this test's own and must give the notes of --trace, in order,
# each starting within the largest timing error the render reported.
source "$(dirname "$0")/lib.sh"

cd "$WORK" || exit 1
SECONDS_CUT=90

# Readers: each prints "START_MS NOTE" for every note and rest written
# (NOTE the MIDI note, -1 for a rest), then "END END_MS".
read_rtttl() {
  awk -F: '{
    split($2, defs, ","); d = 4; o = 5; b = 63
    for (i in defs) { split(defs[i], kv, "="); if (kv[1] == "d") d = kv[2]; if (kv[1] == "o") o = kv[2]; if (kv[1] == "b") b = kv[2] }
    n = split($3, notes, ","); t = 0
    idx["c"] = 0; idx["d"] = 2; idx["e"] = 4; idx["f"] = 5; idx["g"] = 7; idx["a"] = 9; idx["b"] = 11; idx["h"] = 11
    for (i = 1; i <= n; i++) {
      s = notes[i]; if (s == "") continue
      match(s, /^[0-9]*/); dur = RLENGTH ? substr(s, 1, RLENGTH) + 0 : d; s = substr(s, RLENGTH + 1)
      letter = substr(s, 1, 1); s = substr(s, 2)
      sharp = 0; if (substr(s, 1, 1) == "#") { sharp = 1; s = substr(s, 2) }
      dot = 0; if (substr(s, 1, 1) == ".") { dot = 1; s = substr(s, 2) }
      oct = o; if (match(s, /^[0-9]/)) { oct = substr(s, 1, 1) + 0; s = substr(s, 2) }
      if (s == ".") dot = 1
      note = letter == "p" ? -1 : (oct + 1) * 12 + idx[letter] + sharp
      printf "%.4f %d\n", t, note
      t += 240000 / (dur * b) * (dot ? 1.5 : 1)
    }
    printf "END %.4f\n", t
  }' "$1"
}
read_bas() {
  awk '{ while (match($0, /"[^"]*"/)) { all = all substr($0, RSTART + 1, RLENGTH - 2); $0 = substr($0, RSTART + RLENGTH) } }
  END {
    s = toupper(all); tempo = 120; l = 4; o = 4; t = 0
    idx["C"] = 0; idx["D"] = 2; idx["E"] = 4; idx["F"] = 5; idx["G"] = 7; idx["A"] = 9; idx["B"] = 11
    while (length(s) > 0) {
      c = substr(s, 1, 1); s = substr(s, 2)
      if (c == " ") continue
      if (c == "M") { s = substr(s, 2); continue }
      if (c == ">") { o++; continue }
      if (c == "<") { o--; continue }
      num = ""; if (match(s, /^[0-9]+/)) { num = substr(s, 1, RLENGTH) + 0; s = substr(s, RLENGTH + 1) }
      if (c == "T") { tempo = num; continue }
      if (c == "L") { l = num; continue }
      if (c == "O") { o = num; continue }
      note = -1
      if (c != "P") {
        note = (o + 2) * 12 + idx[c]
        if (match(s, /^[#+]/)) { note++; s = substr(s, 2) } else if (match(s, /^-/)) { note--; s = substr(s, 2) }
        if (match(s, /^[0-9]+/)) { num = substr(s, 1, RLENGTH) + 0; s = substr(s, RLENGTH + 1) }
      }
      len = num == "" ? l : num
      dot = 0; while (substr(s, 1, 1) == ".") { dot++; s = substr(s, 2) }
      printf "%.4f %d\n", t, note
      t += 240000 / (len * tempo) * (dot ? 1.5 : 1)
    }
    printf "END %.4f\n", t
  }' "$1"
}
midi_of_hz='function midi(hz) { return int(69 + 12 * log(hz / 440) / log(2) + 0.5 + 100) - 100 }'
read_beep() {
  tr -d '\\\n' <"$1" | sed 's/.*exec beep//' | awk "$midi_of_hz"'{
    t = 0; f = 440; l = 200; D = 0
    for (i = 1; i <= NF; i++) {
      if ($i == "-f") f = $(++i); else if ($i == "-l") l = $(++i); else if ($i == "-D") D = $(++i)
      else if ($i == "-n") { emit(); f = 440; l = 200; D = 0 }
    }
    emit(); printf "END %.4f\n", t
  }
  function emit() { if (l > 0) { printf "%.4f %d\n", t, midi(f); t += l } if (D > 0) { printf "%.4f -1\n", t; t += D } }'
}
read_grub() {
  sed -n 's/^GRUB_INIT_TUNE="\(.*\)"$/\1/p' "$1" | awk "$midi_of_hz"'{
    tempo = $1; t = 0
    for (i = 2; i < NF; i += 2) { printf "%.4f %d\n", t, $i == 0 ? -1 : midi($i); t += 60000 * $(i + 1) / tempo }
    printf "END %.4f\n", t
  }'
}
# The trace as the same lines: a note changes where the tone changes.
read_trace() {
  awk "$midi_of_hz"'{ printf "%.4f %d\n", ($1 - 1) * 65536000 / 1193182, $6 == "off" ? -1 : midi($6) }'
}

# compare NAME FORMAT ERROR_MS: the runs of notes of the file against the
# trace's, up to where the file ends.
compare() {
  checks=$((checks + 1))
  local out
  out=$(awk -v err="$3" '
    function runs(src, starts, notes,    n, line, f, last) {
      n = 0; last = "x"
      while ((getline line < src) > 0) {
        split(line, f, " ")
        if (f[1] == "END") { total = f[2]; continue }
        if (f[2] != last) { n++; starts[n] = f[1]; notes[n] = f[2]; last = f[2] }
      }
      return n
    }
    BEGIN {
      nw = runs("'"$1.read"'", ws, wn); nt = runs("'"$1.trace"'", ts, tn)
      for (i = 1; i <= nw; i++) {
        if (i > nt) { print "run " i ": the trace has no more"; exit 1 }
        if (wn[i] != tn[i]) { print "run " i ": note " wn[i] " at " ws[i] " ms, the trace " tn[i] " at " ts[i] " ms"; exit 1 }
        d = ws[i] - ts[i]; if (d < 0) d = -d
        if (d > err + 0.002) { print "run " i ": starts at " ws[i] " ms, the trace at " ts[i] " ms"; exit 1 }
      }
      # Past the file only the trace tail that starts after its end.
      if (nw < nt && ts[nw + 1] < total - err - 0.002 && tn[nw + 1] != -1) { print "the file ends before run " nw + 1; exit 1 }
      print "ok " nw " runs"
    }')
  case $out in ok*) ;; *) fail "$1.$2: $out";; esac
}

for f in "$SRC"/examples/*.mus; do
  name=$(basename "$f" .mus)
  # The render stops at the first tick that begins at the cut or later.
  "$DEZAZUR" -q --trace $(((SECONDS_CUT * 1193182 + 65535) / 65536)) "$f" | read_trace >"$name.trace"
  for fmt in rtttl bas beep grub; do
    if ! "$DEZAZUR" --render "$name.$fmt" --seconds "$SECONDS_CUT" "$f" 2>"$name.$fmt.err"; then
      fail "$name.$fmt: the render failed"; cat "$name.$fmt.err"; continue
    fi
    err=$(sed -n 's/^largest timing error \([0-9.]*\) ms (.*)$/\1/p' "$name.$fmt.err")
    [ -n "$err" ] || { fail "$name.$fmt: no timing error said"; continue; }
    echo "$name.$fmt: largest timing error $err ms ($(sed -n 's/^largest timing error .* (\(.*\))$/\1/p' "$name.$fmt.err"))"
    "read_$fmt" "$name.$fmt" >"$name.read"
    compare "$name" "$fmt" "$err"
  done
done

# The beep script: executable, a #!/bin/sh script that runs beep.
cp "$SRC/examples/demo.mus" .
"$DEZAZUR" -q --render demo.beep demo.mus
expect_eq "demo.beep: executable" "yes" "$([ -x demo.beep ] && echo yes)"
expect_eq "demo.beep: the first line" "#!/bin/sh" "$(head -n 1 demo.beep)"
mkdir bin && printf '#!/bin/sh\necho "$@" > "%s/beep.args"\n' "$WORK" >bin/beep && chmod +x bin/beep
PATH="$WORK/bin:$PATH" ./demo.beep
expect_eq "demo.beep: runs beep with the tones" "-f 522 -l 439" "$(cut -c1-13 beep.args)"

# Standard output through --format gives the bytes of the named file.
for fmt in rtttl bas beep grub; do
  "$DEZAZUR" -q --render demo.$fmt demo.mus
  expect_eq "--format $fmt: the same text as demo.$fmt" "$(cat demo.$fmt)" \
    "$("$DEZAZUR" -q --render - --format $fmt demo.mus)"
done
out=$("$DEZAZUR" --render demo.txt demo.mus 2>&1)
expect_eq "an unknown extension: exit code" 1 "$?"
expect_eq "an unknown extension: the reason" \
  "dezazur: cannot write demo.txt: the extension names no format (.wav, .flac, .ogg, .mid, .rtttl, .bas, .beep, .grub, .lmp, .pcs or .wad)" "$out"
finish
