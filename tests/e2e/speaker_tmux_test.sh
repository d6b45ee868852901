# The kernel's PC speaker, without the hardware: `--speaker-device FIFO` in a
# real terminal writes its evdev events into a FIFO, which the test reads.
# Every record is a 24-byte input_event of type EV_SND, code SND_TONE, its
# value the Hz whose quotient 1193182 / value is the timer's divisor; the
# tones come in the order --trace gives them, silence first and last; the
# time stamps run forward, and how far they stand from the trace's ticks is
# printed (real threads: not a check). A device that is missing or may not
# be written gets its message, naming the device and the fix, and exit 1.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/tmux_lib.sh"

cat >"$WORK/tune.mus" <<'MUS'
SPEED normal
4A 4
P 2
5C 4
4A 2
4A 2
ENDPLW
MUS

# The tones --trace gives, one line per change: the tick it begins on and
# its value (0 for off); the first line is the silence before the tune.
(cd "$WORK" && "$DEZAZUR" --trace 60 tune 2>/dev/null) | perl -ne '
  BEGIN { $last = "off"; print "0 0\n"; }
  my @f = split; next unless @f == 7;  # tick position ticks_left playing speed tone line
  if ($f[5] ne $last) {
    my $v = 0;
    if ($f[5] ne "off") {
      my $d = int(1193182 / $f[5]); $v = int(1193182 / $d);
      if (int(1193182 / $v) != $d) {
        my ($over, $under) = (int(1193182 / $v) - $d, $d - int(1193182 / ($v + 1)));
        $v++ if $under < $over;
      }
    }
    print $f[0] - 1, " $v\n"; $last = $f[5];
  }' >"$WORK/want.txt"

# The records of a file: time in ms from the first record and value, one a
# line; a record of another type or code is printed as BAD.
decode() {
  perl -e '
    open(my $in, "<:raw", $ARGV[0]) or die; my ($rec, $t0);
    while (read($in, $rec, 24) == 24) {
      my ($sec, $usec, $type, $code, $value) = unpack("q< q< S< S< l<", $rec);
      if ($type != 0x12 || $code != 0x02) { print "BAD $type $code\n"; next; }
      my $t = $sec * 1000 + $usec / 1000; $t0 //= $t;
      printf "%.3f %d\n", $t - $t0, $value;
    }' "$1"
}

mkfifo "$WORK/spk"
# The reader holds the FIFO open for reading and writing, so it is there
# before the program opens it and never sees an end.
cat 0<>"$WORK/spk" >"$WORK/events.bin" &
reader=$!
for _ in $(seq 100); do
  [ "$(readlink "/proc/$reader/fd/0" 2>/dev/null)" = "$WORK/spk" ] && break
  sleep 0.01
done

start_pane "'$DEZAZUR' --speaker-device spk tune"
wait_for 'Make your choice'
check "the speaker run looked for a sound device" ! grep -q 'No sound device' <<<"$(screen)"
keys Enter
wait_for 'Plima: PLAY'
wait_for 'Plima: STOP' 20
keys q
wait_exit
expect_eq "the exit code" 0 "$(cat "$WORK/exit.txt")"
sleep 0.2
kill "$reader" 2>/dev/null
wait "$reader" 2>/dev/null

decode "$WORK/events.bin" >"$WORK/events.txt"
check "the FIFO holds a broken record" [ "$(( $(stat -c %s "$WORK/events.bin") % 24 ))" -eq 0 ]
expect_eq "every record is EV_SND / SND_TONE" "" "$(grep BAD "$WORK/events.txt")"
# A note after a note switches off and on in one tick, microseconds apart:
# those pairs are one change. Then runs of one value are one.
perl -ane '
  push @e, [@F]; END {
    for my $i (0 .. $#e) { next if $i < $#e && $e[$i + 1][0] - $e[$i][0] < 5; push @k, $e[$i]; }
    my $last = -1; for (@k) { print "$$_[0] $$_[1]\n" if $$_[1] != $last; $last = $$_[1]; }
  }' "$WORK/events.txt" >"$WORK/got.txt"
expect_eq "the tones, in the order of the trace, silent at both ends" \
  "$(awk '{print $2}' "$WORK/want.txt")" "$(awk '{print $2}' "$WORK/got.txt")"
check "the records' times do not run forward" sort -n -c "$WORK/events.txt" 2>/dev/null
# How far each tone's start stands from its tick (from the first tone on).
paste "$WORK/want.txt" "$WORK/got.txt" | awk '
  NR == 2 { t0 = $3; k0 = $1 }
  NR >= 2 && NF == 4 { d = ($3 - t0) - ($1 - k0) * 65536000 / 1193182; if (d < 0) d = -d; if (d > w) w = d }
  END { printf "speaker events against the trace: worst %.1f ms off the ticks\n", w }'

# A reader that goes away while the tune plays: no SIGPIPE ends the run; it
# goes on silently, says so on row 18, and q ends it in order.
printf 'SPEED hyperfast\n:A\n4C 1\n4E 1\nJMP :A\n' >"$WORK/forever.mus"
cat 0<>"$WORK/spk" >/dev/null &
reader=$!
for _ in $(seq 100); do
  [ "$(readlink "/proc/$reader/fd/0" 2>/dev/null)" = "$WORK/spk" ] && break
  sleep 0.01
done
start_pane "'$DEZAZUR' --speaker-device spk forever"
wait_for 'Make your choice'
keys Enter
wait_for 'Plima: PLAY'
kill "$reader"
wait "$reader" 2>/dev/null
wait_for 'PC speaker gone: playing silently.'
expect_eq "the reader gone: still playing" 1 "$(screen | grep -c 'Plima: PLAY')"
keys q
wait_exit
expect_eq "the reader gone: the exit code after q" 0 "$(cat "$WORK/exit.txt")"

# A reader that has fallen behind (its FIFO full) still gets the final
# silence once it reads again within a moment of the end.
perl -e '
  use Fcntl; sysopen(my $f, $ARGV[0], O_RDWR) or die "$ARGV[0]: $!";
  fcntl($f, 1031, 4096);  # F_SETPIPE_SZ: room for 170 events
  open(my $r, ">", $ARGV[3]); close $r;
  select(undef, undef, undef, 0.05) until -e $ARGV[1];
  fcntl($f, F_SETFL, O_NONBLOCK); my $all = "";
  for (1 .. 60) { while (sysread($f, my $b, 65536)) { $all .= $b } select(undef, undef, undef, 0.05) }
  open(my $o, ">:raw", $ARGV[2]) or die; print $o $all;' \
  "$WORK/spk" "$WORK/drain" "$WORK/late.bin" "$WORK/holding" &
reader=$!
for _ in $(seq 100); do [ -e "$WORK/holding" ] && break; sleep 0.01; done
start_pane "'$DEZAZUR' --speaker-device spk forever"
wait_for 'Make your choice'
keys Enter
wait_for 'Plima: PLAY'
sleep 12  # 4096 bytes of events fill up in about 9 s of this tune
keys q
sleep 0.5
: >"$WORK/drain"
wait_exit
wait "$reader" 2>/dev/null
expect_eq "a reader behind: the exit code after q" 0 "$(cat "$WORK/exit.txt")"
expect_eq "a reader behind: the last event is the silence" 0 \
  "$(decode "$WORK/late.bin" | tail -n 1 | awk '{print $2}')"

# No device, and a device that may not be written.
out=$(cd "$WORK" && "$DEZAZUR" --speaker-device "$WORK/none" tune 2>&1 </dev/null)
expect_eq "a missing device: exit 1" 1 "$?"
# says TEXT...: the output holds every text.
says() {
  local t
  for t in "$@"; do grep -qF -- "$t" <<<"$out" || return 1; done
}
check "a missing device is not named with its fix: $out" says "no PC speaker at $WORK/none" 'modprobe pcspkr'
if [ "$(id -u)" -ne 0 ]; then
  : >"$WORK/locked"
  chmod 0 "$WORK/locked"
  out=$(cd "$WORK" && "$DEZAZUR" --speaker-device "$WORK/locked" tune 2>&1 </dev/null)
  check "a device without permission is not named with its fix: $out" \
    says "no permission to write $WORK/locked" 'udev rule'
fi
out=$(cd "$WORK" && "$DEZAZUR" --speaker --trace 5 tune 2>&1)
expect_eq "--speaker with a batch mode is a usage error" 2 "$?"
finish
