# The PC-speaker sounds of DOS game engines: "--render OUT" to .lmp (a Doom
# lump), .wad (a PWAD of it) and .pcs (an id/Apogee sound). Each file is
# read back by a reader of this test's own (od and awk) into the frequency
# of each 1/140 s slot, and every slot must hold the tone --trace plays at
# its middle, within the pitch error the render reported, unless a change
# of tone lies within the timing error it reported.
source "$(dirname "$0")/lib.sh"

cd "$WORK" || exit 1
SECONDS_CUT=90

# Doom's table of timer divisors, value 0 to 127 (the documentation's, as
# the writer has it in src/writers/game_sound_writer.cc).
DOOM_DIVISORS=$(sed -n '/^const uint16_t kDoomSpeakerDivisors/,/^};/p' \
  "$SRC/src/writers/game_sound_writer.cc" | tr -cs '0-9' ' ' | cut -d' ' -f4-)
bytes() { od -An -v -tu1 "$1" | tr -s ' \n' '\n\n' | sed '/^$/d'; }
# Readers: one line "HZ" a slot (0 silence); they check the headers.
read_lmp() {
  bytes "$1" | awk -v table="$DOOM_DIVISORS" '
    BEGIN { split(table, div, " ") }
    NR <= 4 { h[NR] = $1; if (NR == 4) { if (h[1] != 0 || h[2] != 0) { print "BAD format"; exit 1 } n = h[3] + 256 * h[4] } next }
    { if ($1 > 127) { print "BAD value " $1; exit 1 } print $1 == 0 ? 0 : 1193182 / div[$1 + 1]; got++ }
    END { if (got != n) print "BAD count " n " for " got " values" }'
}
read_pcs() {
  bytes "$1" | awk '
    NR <= 6 { h[NR] = $1; if (NR == 6) n = h[1] + 256 * (h[2] + 256 * (h[3] + 256 * h[4])); next }
    NR <= 6 + n { print $1 == 0 ? 0 : 1193182 / (60 * $1); next }
    { if ($1 != 0) print "BAD terminator"; extra++ }
    END { if (extra != 1) print "BAD " extra " bytes after the values" }'
}
# The WAD's one lump, by the directory; prints its name to NAME_FILE.
read_wad() {
  bytes "$1" | awk -v name_file="$1.name" '
    { b[NR - 1] = $1 }
    function le(at, n,    v, i) { v = 0; for (i = n - 1; i >= 0; i--) v = v * 256 + b[at + i]; return v }
    END {
      if (sprintf("%c%c%c%c", b[0], b[1], b[2], b[3]) != "PWAD" || le(4, 4) != 1) { print "BAD header"; exit 1 }
      dir = le(8, 4); at = le(dir, 4); size = le(dir + 4, 4)
      if (dir + 16 != NR) { print "BAD directory"; exit 1 }
      name = ""; for (i = 8; i < 16 && b[dir + i] != 0; i++) name = name sprintf("%c", b[dir + i])
      print name > name_file
      for (i = at; i < at + size; i++) printf "%c", b[i] > "/dev/stderr"
    }' 2>"$1.lump"
  read_lmp "$1.lump"
}

# check_slots NAME FORMAT ERROR_MS CENTS: the slots against the trace.
check_slots() {
  checks=$((checks + 1))
  local out
  out=$(awk -v err="$3" -v cents="$4" '
    FNR == NR { hz[$1] = $6 == "off" ? 0 : $6; ticks = $1; next }
    /^BAD/ { print; exit 1 }
    {
      tick_ms = 65536000 / 1193182; mid = (FNR - 0.5) * 1000 / 140
      t = int(mid / tick_ms) + 1
      if (t > ticks) { if ($1 != 0) { print "slot " FNR ": sounds past the trace"; exit 1 } next }
      if (t > 1 && hz[t - 1] != hz[t] && mid - (t - 1) * tick_ms < err + 0.002) next
      if (t < ticks && hz[t + 1] != hz[t] && t * tick_ms - mid < err + 0.002) next
      if (hz[t] == 0 || $1 == 0) {
        if (hz[t] != $1) { print "slot " FNR ": " $1 " Hz, the trace " hz[t] " Hz"; exit 1 }
      } else {
        c = 1200 * log($1 / hz[t]) / log(2); if (c < 0) c = -c
        if (c > cents + 0.05) { print "slot " FNR ": " $1 " Hz is " c " cents from the trace " hz[t] " Hz"; exit 1 }
      }
      slots = FNR
    }
    END { if (slots > 0) print "ok " slots " slots" }' "$1.trace" "$1.read")
  case $out in ok*) ;; *) fail "$1.$2: $out" ;; esac
}

for f in "$SRC"/examples/*.mus; do
  name=$(basename "$f" .mus)
  # The render stops at the first tick that begins at the cut or later.
  "$DEZAZUR" -q --trace $(((SECONDS_CUT * 1193182 + 65535) / 65536)) "$f" >"$name.trace"
  for fmt in lmp pcs wad; do
    if ! "$DEZAZUR" --render "$name.$fmt" --seconds "$SECONDS_CUT" "$f" 2>"$name.$fmt.err"; then
      fail "$name.$fmt: the render failed"
      cat "$name.$fmt.err"
      continue
    fi
    err=$(sed -n 's/^largest timing error \([0-9.]*\) ms (140 Hz)$/\1/p' "$name.$fmt.err")
    cents=$(sed -n 's/^largest pitch error \([0-9.]*\) cents$/\1/p' "$name.$fmt.err")
    [ -n "$err" ] && [ -n "$cents" ] || { fail "$name.$fmt: no errors said"; continue; }
    echo "$name.$fmt: largest timing error $err ms, pitch error $cents cents"
    "read_$fmt" "$name.$fmt" >"$name.read"
    check_slots "$name" "$fmt" "$err" "$cents"
  done
  expect_eq "$name.wad: the lump is the .lmp" "$(bytes "$name.lmp")" "$(bytes "$name.wad.lump")"
done
expect_eq "the lump's name" "DPMOUNTA" "$(cat mountain_king.wad.name)"

# Standard output through --format gives the bytes of the named file.
cp "$SRC/examples/demo.mus" .
for fmt in lmp pcs wad; do
  "$DEZAZUR" -q --render demo.$fmt demo.mus
  expect_eq "--format $fmt: the bytes of demo.$fmt" "$(bytes demo.$fmt)" \
    "$("$DEZAZUR" -q --render - --format $fmt demo.mus | od -An -v -tu1 | tr -s ' \n' '\n\n' | sed '/^$/d')"
done
# A lump longer than its 16-bit count: refused, no file.
out=$("$DEZAZUR" --render long.lmp --seconds 600 "$SRC/examples/greensleeves_forever.mus" 2>&1 >/dev/null)
expect_eq "a lump of 600 s: exit code" 1 "$?"
expect_eq "a lump of 600 s: the reason" \
  "dezazur: cannot write long.lmp: a Doom PC-speaker lump holds at most 65535 values of 1/140 s (468 s), this sound has 84001: take a part with --seconds or --once" \
  "$(echo "$out" | grep cannot)"
expect_eq "a lump of 600 s: no file" "no" "$([ -e long.lmp ] && echo yes || echo no)"
finish
