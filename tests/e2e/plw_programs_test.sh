# Programs that play a tune through the player unit PLW, in a real terminal:
# the exported .PAS of two example tunes built with fpc against the unit of
# the tree, and the C example; then an install into a scratch prefix and the
# same two builds from another folder, with no environment set. Each program
# runs in tmux with SDL's disk driver recording the sound, gets a key after
# a few seconds, and must end with exit code 0, the terminal modes as they
# were and the speaker silent; the recording must hold the tones of
# "dezazur --render" of the same tune (tests/tools/tone_compare.cc).
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/tmux_lib.sh"

BUILD=$(dirname "$DEZAZUR")
PLAY_ENV=""
PLAY_S=${PLAY_S:-3.5}  # seconds of playing before the key
RATE=48000  # the rate the disk driver opens at

if ! command -v fpc >/dev/null; then
  fail "fpc is missing: run tools/install-deps.sh (Debian package fp-compiler)"
  finish
fi
[ -f "$BUILD/fpc/plw.ppu" ] || { fail "the unit PLW is not built in $BUILD/fpc"; finish; exit 1; }

# play NAME DIR COMMAND...: runs the command in DIR in the pane (in the
# environment env makes of PLAY_ENV and the recorder's two), recording to
# $WORK/NAME.raw, presses a key after PLAY_S seconds and checks the way out
# and the tones against $WORK/TUNE.wav (NAME is TUNE or TUNE-something).
play() {
  local name=$1 dir=$2 tune=${1%%-*}
  shift 2
  rm -f "$WORK/$name.raw"
  start_pane "(cd '$dir' && stty -a > '$WORK/stty_before.txt' && env $PLAY_ENV SDL_AUDIODRIVER=disk \
SDL_DISKAUDIOFILE='$WORK/$name.raw' $*)"
  wait_for 'Playing' 20 || return
  sleep "$PLAY_S"
  keys x
  wait_exit || { screen; return; }
  expect_eq "$name: exit code" 0 "$(cat "$WORK/exit.txt")"
  expect_eq "$name: the terminal modes after the run" "$(cat "$WORK/stty_before.txt")" \
    "$(cat "$WORK/stty.txt")"
  expect_eq "$name: the recording ends in silence" "$(printf '0%.0s' $(seq 1 400))" \
    "$(tail -c 200 "$WORK/$name.raw" | od -An -tx1 -v | tr -d ' \n' | tr -c '0' 'x')"
  check "$name: the recorded tones differ from the render" \
    tones_match "$name" "$WORK/$name.raw" "$WORK/$tune.wav"
}

# tones_match NAME RAW WAV: the recording's tones are the render's; says how
# close they came, or where they part.
tones_match() {
  local out
  if out=$("$BUILD/tone_compare" "$2" "$3" "$RATE" 4); then
    echo "$1: $(tail -n 1 <<<"$out")"
    return 0
  fi
  printf '%s\n' "$out"
  return 1
}

cd "$WORK" || exit 1
tunes=(demo ode_to_joy)
for tune in "${tunes[@]}"; do
  cp "$SRC/examples/$tune.mus" .
  check "$tune: the export failed" "$DEZAZUR" --pas "$tune" >/dev/null
  check "$tune: the render failed" "$DEZAZUR" --render "$tune.wav" "$tune.mus" 2>/dev/null
done

# The exports, unchanged, against the unit of the tree; the C example.
for tune in "${tunes[@]}"; do
  out=$(fpc -vw "-Fu$BUILD/fpc" "$tune.pas" 2>&1)
  expect_eq "$tune.pas: fpc builds it" 0 "$?"
  [ -x "$tune" ] || { printf '%s\n' "$out" | tail -5; continue; }
  play "$tune-pas" "$WORK" "./$tune"
done
play "demo-c" "$WORK" "'$BUILD/play_plw' demo.plw"

# The library needs no terminal library.
check "libplw.so.1 needs ncurses" ! grep -q 'NEEDED.*curses' <<<"$(readelf -d "$BUILD/libplw.so.1")"
expect_eq "the soname" "libplw.so.1" \
  "$(readelf -d "$BUILD/libplw.so.1" | sed -n 's/.*SONAME.*\[\(.*\)\]/\1/p')"

# An install into a scratch prefix, and the builds from another folder with
# no environment but the search path for commands.
P="$WORK/prefix"
out=$(cmake --install "$BUILD" --prefix "$P" 2>&1)
expect_eq "cmake --install: exit code" 0 "$?"
expect_eq "the installed files" "bin/dezazur
include/plw.h
lib/dezazur/fpc/libplw.so
lib/dezazur/fpc/plw.o
lib/dezazur/fpc/plw.pas
lib/dezazur/fpc/plw.ppu
lib/dezazur/fpc/plw_link.inc
lib/libplw.so
lib/libplw.so.1
lib/libplw.so.1.10
lib/pkgconfig/plw.pc
share/man/man1/dezazur.1" "$(cd "$P" && find . \( -type f -o -type l \) | sed 's#^\./##' | sort)"
mkdir "$WORK/elsewhere" && cd "$WORK/elsewhere" || exit 1
cp "$WORK/demo.pas" TUNE.PAS && cp "$WORK/demo.plw" TUNE.PLW && cp "$SRC/examples/play_plw.c" .
bare() { env -i PATH="$PATH" "$@"; }
out=$(bare fpc "-Fu$P/lib/dezazur/fpc" "-Fl$P/lib" TUNE.PAS 2>&1)
expect_eq "installed: fpc builds TUNE.PAS" 0 "$?"
flags=$(bare PKG_CONFIG_PATH="$P/lib/pkgconfig" pkg-config --cflags --libs plw)
expect_eq "installed: pkg-config knows plw" 0 "$?"
out=$(bare cc play_plw.c $flags -o play 2>&1)
expect_eq "installed: cc builds the C example" 0 "$?"
PLAY_ENV="-i TERM=tmux-256color"
[ -x TUNE ] && play "demo-installed_pas" "$WORK/elsewhere" ./TUNE
[ -x play ] && play "demo-installed_c" "$WORK/elsewhere" ./play TUNE.PLW
PLAY_ENV=""

# DESTDIR: the files go below it, the paths written into them do not.
DESTDIR="$WORK/dest" cmake --install "$BUILD" --prefix /opt/dz >/dev/null 2>&1
expect_eq "DESTDIR: the pkg-config prefix" "prefix=/opt/dz" \
  "$(head -n 1 "$WORK/dest/opt/dz/lib/pkgconfig/plw.pc")"
expect_eq "DESTDIR: the unit's library" "{\$LINK /opt/dz/lib/dezazur/fpc/libplw.so}" \
  "$(head -n 1 "$WORK/dest/opt/dz/lib/dezazur/fpc/plw_link.inc")"
finish
