#!/usr/bin/env bash
# A long run of the real program: examples/greensleeves_forever.mus (a tune
# without an end) plays for MINUTES (default 30) under the real-time tick in
# the headless front end, the keys from a pipe that stays open (Enter first,
# so the tune plays; the end of input at the end ends the run in order),
# sound through the dummy driver.
#
#   bench/long_run.sh [MINUTES] [DEZAZUR]     (DEZAZUR: build/dezazur)
#
# Every 10 s it samples the resident set (VmRSS) and the tick count: the
# program's own counter of fired ticks, read from its memory through
# /proc/PID/mem at the address its symbol table gives, at the moment it
# steps, so each sample pairs a tick number with the monotonic time it fired
# (to about 0.3 ms). From the samples: the RSS spread (flat within 1 MB), the
# long-run tick rate against 1193182 / 65536 Hz in ppm (least squares), and
# the drift, the wall time the ticks fell behind or ran ahead of their
# nominal times since the first sample. The player's position is read too,
# to show the tune going round. Then, when the build has it, bench/tick_timing
# runs for 30 s beside nothing, for the figures to compare with. Needs perl
# (Time::HiRes) and nm; the reader is the program's parent, as ptrace rules
# want.
set -euo pipefail
MINUTES=${1:-30}
ROOT=$(cd "$(dirname "$0")/.." && pwd)
DEZAZUR=$(realpath "${2:-$ROOT/build/dezazur}")
[[ $MINUTES =~ ^[0-9]+$ ]] && [ "$MINUTES" -gt 0 ] || { echo "usage: $0 [MINUTES] [DEZAZUR]" >&2; exit 2; }
[ -x "$DEZAZUR" ] || { echo "no program at $DEZAZUR (build it first)" >&2; exit 2; }

# The counter and the player's position, as offsets into the binary.
symbol() { nm "$DEZAZUR" | awk -v name="$1" '$3 == name && !found {print $1; found = 1}'; }
ticks_at=$(symbol _ZN8platform12_GLOBAL__N_111ticks_firedE)
position_at=$(symbol Position)
if [ -z "$ticks_at" ] || [ -z "$position_at" ]; then
  echo "the binary has no symbol table (stripped?): the tick count cannot be read" >&2
  exit 2
fi

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
cp "$ROOT/examples/greensleeves_forever.mus" "$WORK/tune.mus"
cd "$WORK"
echo "long run: $MINUTES min of greensleeves_forever.mus, $DEZAZUR"

status=0
SDL_AUDIODRIVER=dummy perl -e '
use strict;
use warnings;
no warnings "portable";  # the load address is above 32 bits
use POSIX qw(:sys_wait_h);
use Time::HiRes qw(clock_gettime CLOCK_MONOTONIC usleep);
my ($minutes, $dezazur, $ticks_at, $position_at) = @ARGV;
my $period_s = 65536 / 1193182;

pipe(my $keys_in, my $keys) or die "pipe: $!";
my $pid = fork() // die "fork: $!";
if ($pid == 0) {
  close $keys;
  open(STDIN, "<&", $keys_in) or die;
  open(STDOUT, ">", "out.txt") or die;
  open(STDERR, ">", "err.txt") or die;
  exec($dezazur, "tune") or die "exec: $!";
}
close $keys_in;
$keys->autoflush(1);
print $keys "\r";  # Enter: play

# The load address of the binary: its mapping at file offset 0.
my $base;
for my $try (1 .. 100) {
  open(my $maps, "<", "/proc/$pid/maps") or die "maps: $!";
  while (<$maps>) {
    my @f = split;
    if (@f >= 6 && $f[5] eq $dezazur && hex($f[2]) == 0) { $base = hex((split /-/, $f[0])[0]); last; }
  }
  last if defined $base;
  usleep(10000);
}
die "the program did not start\n" unless defined $base;
open(my $mem, "<:raw", "/proc/$pid/mem") or die "/proc/$pid/mem: $!\n";
sub peek {
  my ($at, $bytes, $format) = @_;
  sysseek($mem, $base + hex($at), 0) or die "seek: $!\n";
  sysread($mem, my $b, $bytes) == $bytes or die "read: $!\n";
  return unpack($format, $b);
}
sub rss_kb {
  open(my $s, "<", "/proc/$pid/status") or return -1;
  while (<$s>) { return $1 if /^VmRSS:\s+(\d+)/; }
  return -1;
}
# The next tick step: its number and the time it came.
sub tick_edge {
  my $n0 = peek($ticks_at, 8, "Q<");
  for (;;) {
    usleep(200);
    my $n = peek($ticks_at, 8, "Q<");
    return ($n, clock_gettime(CLOCK_MONOTONIC)) if $n != $n0;
  }
}

my $start = clock_gettime(CLOCK_MONOTONIC);
my $end = $start + $minutes * 60;
my (@t, @n, @rss);
printf "%8s %9s %8s %9s %10s\n", "time s", "ticks", "position", "RSS kB", "drift ms";
for (my $next = $start + 10; $next <= $end + 0.001; $next += 10) {
  my $wait = $next - clock_gettime(CLOCK_MONOTONIC);
  usleep($wait * 1e6) if $wait > 0;
  waitpid($pid, WNOHANG) == 0 or die "the program ended early\n";
  my ($n, $t) = tick_edge();
  my $rss = rss_kb();
  my $position = peek($position_at, 2, "S<");
  push @t, $t; push @n, $n; push @rss, $rss;
  my $drift_ms = (($t - $t[0]) - ($n - $n[0]) * $period_s) * 1000;
  printf "%8.1f %9d %8d %9d %10.2f\n", $t - $start, $n, $position, $rss, $drift_ms;
}
close $keys;  # the end of input: the orderly end, as Q
waitpid($pid, 0);
my $code = $? >> 8;

# The tick rate: the least-squares slope of time over tick number.
my $k = @t;
my ($sx, $sy, $sxx, $sxy) = (0, 0, 0, 0);
for my $i (0 .. $k - 1) {
  my ($x, $y) = ($n[$i] - $n[0], $t[$i] - $t[0]);
  $sx += $x; $sy += $y; $sxx += $x * $x; $sxy += $x * $y;
}
my $worst_ms = 0;
for my $i (0 .. $k - 1) {
  my $d = abs(($t[$i] - $t[0]) - ($n[$i] - $n[0]) * $period_s) * 1000;
  $worst_ms = $d if $d > $worst_ms;
}
my ($rss_min, $rss_max) = (sort { $a <=> $b } @rss)[0, -1];
printf "\nexit code %d (0: the orderly end)\n", $code;
printf "RSS: first %d kB, last %d kB, min %d, max %d: spread %d kB (%s, limit 1024)\n",
  $rss[0], $rss[-1], $rss_min, $rss_max, $rss_max - $rss_min,
  $rss_max - $rss_min <= 1024 ? "flat" : "GROWS";
if ($k >= 3) {
  my $slope = ($k * $sxy - $sx * $sy) / ($k * $sxx - $sx * $sx);
  printf "ticks: %d in %.1f s; rate error %+.2f ppm against %.6f Hz\n", $n[-1] - $n[0],
    $t[-1] - $t[0], ($period_s / $slope - 1) * 1e6, 1 / $period_s;
}
printf "drift: %+.2f ms at the end, worst %.2f ms (ticks against their nominal times)\n",
  (($t[-1] - $t[0]) - ($n[-1] - $n[0]) * $period_s) * 1000, $worst_ms;
exit($code == 0 && $rss_max - $rss_min <= 1024 ? 0 : 1);
' "$MINUTES" "$DEZAZUR" "$ticks_at" "$position_at" || status=$?

if [ -s err.txt ]; then
  echo "standard error of the program:"
  cat err.txt
fi
TICK_TIMING=$(dirname "$DEZAZUR")/tick_timing
if [ -x "$TICK_TIMING" ]; then
  echo
  echo "for comparison, the tick thread alone (bench/tick_timing 30):"
  "$TICK_TIMING" 30
fi
exit $status
