# Shared helpers of the DOS checks: bash dos/tests/X_test.sh BUILD_DIR SOURCE_DIR
#
# BUILD_DIR holds dezazur and the DOS toolchain (dos/, from `make dos`). The
# checks build their own DOS helpers (RUN.EXE, TRACE.EXE) with that
# toolchain and their Linux tools (tonecmp, gentunes) with the host's fpc,
# and run the DOS programs in DOSBox: headless for the logic, under a
# private Xvfb for the sound, where DOSBox's own wave capture records the
# speaker on the emulated clock.
set -uo pipefail
BUILD=$(realpath "${1:?path to the build folder}")
SRC=$(realpath "${2:?source dir}")
DEZAZUR=$BUILD/dezazur
DOS=$BUILD/dos
WORK=$(mktemp -d)
trap "cleanup" EXIT
failures=0
checks=0
pids_to_stop=()

cleanup() {
  local p
  for p in "${pids_to_stop[@]}"; do kill "$p" 2>/dev/null; done
  # DOS_KEEP=1 keeps the work folder, to look at what a check saw.
  if [ "${DOS_KEEP:-}" = 1 ]; then echo "kept $WORK"; else rm -rf "$WORK"; fi
}

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# expect_eq WHAT EXPECTED ACTUAL
expect_eq() {
  checks=$((checks + 1))
  if [ "$2" != "$3" ]; then
    fail "$1"
    diff <(printf '%s\n' "$2") <(printf '%s\n' "$3") | head -20
  fi
}

finish() {
  if [ "$failures" -ne 0 ]; then
    echo "$failures of $checks checks failed"
    exit 1
  fi
  echo "all $checks checks passed"
  exit 0
}

# need COMMAND PACKAGE: fails the check when a tool is missing.
need() {
  if ! command -v "$1" >/dev/null; then
    fail "$1 is missing: run tools/install-deps.sh (Debian package $2)"
    finish
  fi
}

need_toolchain() {
  if [ ! -x "$DOS/bin/ppcross8086" ] || [ ! -f "$DOS/units/plw.ppu" ]; then
    fail "the DOS toolchain is not built in $DOS (make dos)"
    finish
  fi
}

# dos_pc UNITS_DIR FILE.pas...: compiles DOS programs with the toolchain, in
# the folder of the file, against the units in UNITS_DIR.
dos_pc() {
  local units=$1 f
  shift
  for f in "$@"; do
    (cd "$(dirname "$f")" && "$DOS/bin/ppcross8086" -n -Mtp -Tmsdos -WmSmall -CX -XX -O2 -vew \
      -Fu"$units" -Fo"$units" "$(basename "$f")") >"$f.log" 2>&1 \
      || { cat "$f.log"; fail "cannot compile $(basename "$f") for DOS"; return 1; }
  done
}

# host_pc FILE.pas OUT_DIR: a Linux tool of the checks, with the host's fpc.
host_pc() {
  mkdir -p "$2"
  fpc -v0 -FE"$2" -FU"$2" "$1" >"$2/$(basename "$1").log" 2>&1 \
    || { cat "$2/$(basename "$1").log"; fail "cannot compile $(basename "$1")"; return 1; }
}

# dosbox_conf DIR EXTRA_SECTIONS COMMAND...: writes DIR/dosbox.conf that
# mounts DIR as C:, runs the commands and leaves.
dosbox_conf() {
  local dir=$1 extra=$2 c
  shift 2
  {
    printf '[sdl]\noutput=surface\n[dosbox]\ncaptures=capture\n[cpu]\ncore=dynamic\ncycles=max\n'
    printf '%b' "$extra"
    printf '[autoexec]\nmount c "%s"\nc:\n' "$dir"
    for c in "$@"; do printf '%s\n' "$c"; done
    printf 'exit\n'
  } >"$dir/dosbox.conf"
}

# dosbox_headless DIR SECONDS: runs DIR/dosbox.conf without video or sound
# devices; false when DOSBox does not end within SECONDS.
dosbox_headless() {
  mkdir -p "$1/home"
  HOME=$1/home SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
    timeout "$2" dosbox -conf "$1/dosbox.conf" -exit >"$1/dosbox.log" 2>&1
}

# dosbox_capture DIR SECONDS: runs DIR/dosbox.conf in DOSBox under a
# private X server and records its sound: once the window shows that RUN
# waits, Ctrl-F6 starts DOSBox's wave capture and a key lets RUN start the
# program. The capture ends with DOSBox, which closes the file
# (DIR/capture/*.wav). False when DOSBox does not end within SECONDS.
dosbox_capture() {
  local dir=$1 secs=$2 xpid dpid win i rc
  mkdir -p "$dir/home" "$dir/capture"
  # -noreset: a client that connects while the server resets after the
  # last one left would fail to start.
  Xvfb -displayfd 3 -noreset -nolisten tcp 3>"$dir/display" >"$dir/xvfb.log" 2>&1 &
  xpid=$!
  pids_to_stop+=("$xpid")
  for i in $(seq 100); do [ -s "$dir/display" ] && break; sleep 0.05; done
  if [ ! -s "$dir/display" ]; then
    fail "Xvfb did not start: $(cat "$dir/xvfb.log")"
    return 1
  fi
  local display=:$(cat "$dir/display")
  HOME=$dir/home DISPLAY=$display SDL_AUDIODRIVER=dummy \
    timeout "$secs" dosbox -conf "$dir/dosbox.conf" >"$dir/dosbox.log" 2>&1 &
  dpid=$!
  win=""
  for i in $(seq 200); do
    win=$(DISPLAY=$display xdotool search --name 'Program: *RUN' 2>/dev/null | head -n 1)
    [ -n "$win" ] && break
    sleep 0.05
  done
  if [ -z "$win" ]; then
    fail "no DOSBox window with RUN waiting in it"
    kill "$dpid" 2>/dev/null
    wait "$dpid" 2>/dev/null
    kill "$xpid" 2>/dev/null
    return 1
  fi
  DISPLAY=$display xdotool key --window "$win" ctrl+F6 2>/dev/null
  sleep 0.3
  DISPLAY=$display xdotool key --window "$win" space 2>/dev/null
  wait "$dpid"
  rc=$?
  kill "$xpid" 2>/dev/null
  wait "$xpid" 2>/dev/null
  return $rc
}
