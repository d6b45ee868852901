#!/usr/bin/env bash
# Installs the Debian packages that are missing, for one of four uses:
#   tools/install-deps.sh build   what building and running dezazur needs
#   tools/install-deps.sh dos     that, and what the DOS toolchain needs
#                                 (make dos)
#   tools/install-deps.sh web     that of build, and what the WebAssembly
#                                 build needs (make web)
#   tools/install-deps.sh test    all of that, and what the tests need as well
#                                 (the default)
set -euo pipefail
# Building and running the program: the compiler and CMake, ncursesw, SDL2,
# libsndfile, ALSA and nlohmann-json (the language server's JSON).
build_packages=(cmake g++ make pkg-config libncurses-dev libsdl2-dev libsndfile1-dev
                libasound2-dev nlohmann-json3-dev)
# The DOS toolchain (dezazur --exe): Free Pascal, whose compiler sources it
# is built from, and NASM for its start-up code.
dos_packages=(fp-compiler fpc-source-3.2.2 nasm)
# The WebAssembly build (make web, web/package): emscripten, which runs on
# node (whose npm makes the package's tarball for its install test).
web_packages=(emscripten nodejs)
# The tests on top: GoogleTest, Google Benchmark, tmux and midicsv for the
# end-to-end tests, abcmidi (abc2midi, midi2abc) and abcm2ps for the ABC
# notation's checks and the typeset tune of make abc-svg, clang for the
# fuzzers and the header's compile matrix,
# Free Pascal for the exported programs, Ninja for the layering check of what
# each test program compiles, the tools the end-to-end tests call that a
# minimal Debian lacks: GNU time (a run's peak memory) and procps (pgrep),
# avr-gcc with avr-libc for the size of the firmware tick player
# (bench/tiny_avr_size.sh), the tag readers of FLAC and Ogg Vorbis (metaflac,
# vorbiscomment) for the loops; the DOS toolchain's, and DOSBox, Xvfb and
# xdotool for the DOS checks (DOSBox's wave capture is started with a key sent
# to its window); Vim with ALE (vim-ale), Neovim, and Emacs with eglot
# (elpa-eglot, built into Emacs 29) for the editor support's checks (node and
# npm for its TextMate grammar's, below); the Debian tooling for the package
# test, bash-completion and zsh for the completions, TypeScript for the web
# package's declarations; Chromium, which the playground's browser test
# drives headless.
test_packages=(libgtest-dev libgmock-dev libbenchmark-dev ninja-build tmux midicsv abcmidi abcm2ps
               clang-14 clang libclang-rt-14-dev fp-compiler time procps gcc-avr avr-libc
               flac vorbis-tools fpc-source-3.2.2 nasm dosbox xvfb xdotool vim vim-ale neovim
               emacs-nox elpa-eglot dpkg-dev debhelper lintian fakeroot bash-completion zsh
               node-typescript chromium)
case "${1:-test}" in
  build) packages=("${build_packages[@]}") ;;
  dos) packages=("${build_packages[@]}" "${dos_packages[@]}") ;;
  web) packages=("${build_packages[@]}" "${web_packages[@]}") ;;
  test) packages=("${build_packages[@]}" "${web_packages[@]}" "${test_packages[@]}") ;;
  --list-build) printf '%s\n' "${build_packages[@]}"; exit 0 ;;
  --list-dos) printf '%s\n' "${dos_packages[@]}"; exit 0 ;;
  --list-web) printf '%s\n' "${web_packages[@]}"; exit 0 ;;
  --list-test) printf '%s\n' "${test_packages[@]}"; exit 0 ;;
  *) echo "usage: $0 build|dos|web|test" >&2; exit 2 ;;
esac
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
# The editor tests' npm tools and the playground's packages need node and
# npm: Debian's, unless a node with its own npm is there already.
if { [ "${1:-test}" = test ] || [ "${1:-test}" = web ]; } && ! command -v npm >/dev/null; then
  missing+=(nodejs npm)
fi
sudo=""
[ "$(id -u)" -ne 0 ] && sudo=sudo
if [ ${#missing[@]} -ne 0 ]; then
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
fi
# The playground's packages (CodeMirror, esbuild, playwright-core), pinned in
# web/playground/package-lock.json, for the web build and its browser test;
# again only when the lock file changed.
if [ "${1:-test}" = test ] || [ "${1:-test}" = web ]; then
  playground="$(cd "$(dirname "$0")/.." && pwd)/web/playground"
  if ! cmp -s "$playground/package-lock.json" "$playground/node_modules/.package-lock.json.installed"; then
    echo "Installing the playground's npm packages (web/playground)"
    if npm ci --prefix "$playground" --no-audit --no-fund --loglevel=error >/dev/null; then
      cp "$playground/package-lock.json" "$playground/node_modules/.package-lock.json.installed"
    else
      echo "install-deps: npm ci in web/playground failed: the playground will not build" >&2
    fi
  fi
fi
# The TextMate grammar's checker, pinned in tests/editors/package-lock.json,
# from the npm registry; again only when the lock file changed.
if [ "${1:-test}" = test ]; then
  editors="$(cd "$(dirname "$0")/.." && pwd)/tests/editors"
  if ! cmp -s "$editors/package-lock.json" "$editors/node_modules/.package-lock.json.installed"; then
    echo "Installing the editor tests' npm tools (tests/editors)"
    if npm ci --prefix "$editors" --no-audit --no-fund --loglevel=error >/dev/null; then
      cp "$editors/package-lock.json" "$editors/node_modules/.package-lock.json.installed"
    else
      echo "install-deps: npm ci in tests/editors failed: the editor tests will fail" >&2
    fi
  fi
fi
