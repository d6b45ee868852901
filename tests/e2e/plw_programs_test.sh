# Programs that play a tune through the player unit PLW, in a real terminal:
# the exported .PAS of two example tunes built with fpc against the unit of
# the tree, the C example, and a C program around the exported .H of a tune
# (built with -Wall -Wextra -pedantic); then an install into a scratch prefix and the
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

# The exported C header in a program of its own, through the library.
"$DEZAZUR" -q --c ode_to_joy.mus || fail "ode_to_joy: --c failed"
cat >play_header.c <<'EOF'
#include <plw.h>
#include <stdio.h>
#include <termios.h>
#include <unistd.h>

#include "ode_to_joy.h"

int main(void) {
  struct termios saved, keys;
  char c;
  if (!LoadPlimaMEMO(ode_to_joy_length, ode_to_joy_phases)) return 1;
  tcgetattr(STDIN_FILENO, &saved);
  keys = saved;
  keys.c_lflag &= ~(tcflag_t)(ICANON | ECHO);
  tcsetattr(STDIN_FILENO, TCSANOW, &keys);
  LinkPlima(PLIMA_ON);
  SetPlima(PLIMA_ON);
  printf("Playing ode_to_joy.h\n");
  fflush(stdout);
  if (read(STDIN_FILENO, &c, 1) < 0) return 1;
  SetPlima(PLIMA_OFF);
  LinkPlima(PLIMA_OFF);
  tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  return 0;
}
EOF
out=$(cc -std=c99 -Wall -Wextra -pedantic -Werror -D_POSIX_C_SOURCE=200809L -I"$SRC/src/plw" -I"$BUILD/include" \
  play_header.c -L"$BUILD" -lplw -Wl,-rpath,"$BUILD" -o play_header 2>&1)
expect_eq "the .H program: cc builds it" 0 "$?"
if [ -x play_header ]; then play "ode_to_joy-h" "$WORK" ./play_header; else printf '%s\n' "$out" | tail -5; fi

# The library needs no terminal library.
check "libplw.so.1 needs ncurses" ! grep -q 'NEEDED.*curses' <<<"$(readelf -d "$BUILD/libplw.so.1")"
expect_eq "the soname" "libplw.so.1" \
  "$(readelf -d "$BUILD/libplw.so.1" | sed -n 's/.*SONAME.*\[\(.*\)\]/\1/p')"

# An install into a scratch prefix, and the builds from another folder with
# no environment but the search path for commands.
P="$WORK/prefix"
out=$(cmake --install "$BUILD" --prefix "$P" 2>&1)
expect_eq "cmake --install: exit code" 0 "$?"
# The DOS toolchain and the ready DOS player go along when they were built
# (make dos), the DOS unit's source always.
dos_files=""
if [ -f "$BUILD/dos/units/plw.ppu" ]; then
  dos_files=$(printf 'lib/dezazur/dos/bin/ppcross8086\n'; ls "$BUILD/dos/units" | sed 's#^#lib/dezazur/dos/units/#')
fi
if [ -f "$BUILD/dos/player.exe" ]; then
  dos_files=$(printf '%s\nshare/dezazur/dos/player.exe' "$dos_files")
fi
expect_eq "the installed files" "$(sort <<<"bin/dezazur
include/plw.h
include/plw_version.h
lib/cmake/plw/plwConfig.cmake
lib/cmake/plw/plwConfigVersion.cmake
lib/dezazur/fpc/libplw.so
lib/dezazur/fpc/plw.o
lib/dezazur/fpc/plw.pas
lib/dezazur/fpc/plw.ppu
lib/dezazur/fpc/plw_link.inc
lib/libplw.a
lib/libplw.so
lib/libplw.so.1
lib/libplw.so.1.10
lib/pkgconfig/plw.pc
share/bash-completion/completions/dezazur
share/dezazur/dos/PLW.PAS
share/dezazur/editors/emacs/README.md
share/dezazur/editors/emacs/dezazur-mode.el
share/dezazur/editors/vim/README.md
share/dezazur/editors/vim/ale_linters/mus/dezazur.vim
share/dezazur/editors/vim/compiler/dezazur.vim
share/dezazur/editors/vim/ftdetect/mus.vim
share/dezazur/editors/vim/ftplugin/mus.vim
share/dezazur/editors/vim/lua/dezazur.lua
share/dezazur/editors/vim/plugin/dezazur_lsp.vim
share/dezazur/editors/vim/syntax/mus.vim
share/dezazur/editors/vscode/README.md
share/dezazur/editors/vscode/extension.js
share/dezazur/editors/vscode/language-configuration.json
share/dezazur/editors/vscode/package-lock.json
share/dezazur/editors/vscode/package.json
share/dezazur/editors/vscode/syntaxes/mus.tmLanguage.json
share/dezazur/tiny/plima_tick.c
share/dezazur/tiny/plima_tick.h
share/dezazur/tiny/tone_example.ino
share/doc/dezazur/LICENSE
share/doc/dezazur/README.md
share/doc/dezazur/play_plw.c
share/doc/dezazur/play_plw.py
share/man/man1/dezazur.1
$(cd "$SRC/doc/man3" && ls *.3 | sed 's#^#share/man/man3/#')
share/zsh/vendor-completions/_dezazur${dos_files:+
$dos_files}")" "$(cd "$P" && find . \( -type f -o -type l \) | sed 's#^\./##' | sort)"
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
