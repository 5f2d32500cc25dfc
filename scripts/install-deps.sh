#!/usr/bin/env bash
# Installs the Debian packages that are missing, without upgrading what is
# already there. Needs root or sudo when something is missing.
#   install-deps.sh play     what building and playing needs
#   install-deps.sh [test]   that and what every test needs (the default)
#   install-deps.sh package  what building and checking the Debian package needs
#   install-deps.sh --list play|test   prints the package names, installs nothing
set -euo pipefail

# Building and playing: the compiler, the build tools, SDL2 and libpng.
play_pkgs=(cmake g++ make libsdl2-dev libpng-dev)
# Testing, on top of that: GoogleTest; a virtual X display, a window manager,
# keys sent to the window, window sizes and a client killed (xwininfo, xprop,
# xkill), screenshots and picture comparison, a terminal for the output
# (script), and Python for the window close request (the window smoke test);
# desktop-entry and manual-page checks (the install test); the largest
# resident size of a run (tools/headless_memory.sh); stockfish for the mate
# check of tools/kivopos_mates.py; small file systems mounted for a full
# disk and a read-only folder (the output failure test).
test_pkgs=(libgtest-dev xvfb xauth xdotool openbox x11-utils x11-apps bsdutils imagemagick python3
           desktop-file-utils man-db time stockfish mount)
# The pages: emscripten builds them, headless Chromium runs them (driven
# from Node with playwright-core, installed by npm from tests/web's lock).
test_pkgs+=(emscripten chromium nodejs)
# The readers that check the kept games: pgn-extract, Fairy-Stockfish (the
# 6x6 game's moves) and two npm readers, a PGN parser and chess.js
# (installed below from tests/pgn/package-lock.json).
test_pkgs+=(pgn-extract fairy-stockfish)
# The engine mode's clients: polyglot (the UCI-to-XBoard adaptor) and XBoard
# under Xvfb; chess.js from npm (tests/clients/package-lock.json) checks the
# moves.
test_pkgs+=(polyglot xboard)
# npm: Debian's package, unless the installed Node brings its own (and
# conflicts with it).
command -v npm >/dev/null 2>&1 || test_pkgs+=(npm)
# The fuzz harnesses: clang with libFuzzer and its sanitizer run-times; GNU
# time (above) also gives the soak its peak memory.
test_pkgs+=(clang-14 libclang-rt-14-dev)
# The Debian package: its library dependencies (dpkg-shlibdeps) and checks.
package_pkgs=(dpkg-dev lintian)

usage() { echo "usage: install-deps.sh [play|test|package] | --list play|test|package" >&2; exit 2; }

list=false
if [ "${1:-}" = "--list" ]; then
  list=true
  shift
  [ $# -eq 1 ] || usage
fi
mode=${1:-test}
root=$(cd "$(dirname "$0")/.." && pwd)
case "$mode" in
  play) pkgs=("${play_pkgs[@]}") ;;
  test) pkgs=("${play_pkgs[@]}" "${test_pkgs[@]}") ;;
  package) pkgs=("${play_pkgs[@]}" "${package_pkgs[@]}") ;;
  *) usage ;;
esac
[ $# -le 1 ] || usage
if $list; then
  printf '%s\n' "${pkgs[@]}"
  exit 0
fi

missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# The tests' npm packages, at the versions of the lock file.
npm_packages() {
  if [ "$mode" = test ] && { [ ! -d "$root/tests/pgn/node_modules/@mliebelt/pgn-parser" ] ||
                             [ ! -d "$root/tests/pgn/node_modules/chess.js" ]; }; then
    (cd "$root/tests/pgn" && npm ci --no-audit --no-fund)
  fi
  if [ "$mode" = test ] && [ ! -d "$root/tests/clients/node_modules/chess.js" ]; then
    (cd "$root/tests/clients" && npm ci --no-audit --no-fund)
  fi
}
if [ ${#missing[@]} -eq 0 ]; then
  npm_packages
  exit 0
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null; then
    echo "install-deps.sh: these packages are missing: ${missing[*]}" >&2
    echo "installing them needs root or sudo" >&2
    exit 1
  fi
  sudo_cmd=(sudo)
fi
echo "installing: ${missing[*]}"
"${sudo_cmd[@]}" apt-get update
# --no-upgrade: a package that is already installed is left at its version.
"${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive \
  apt-get install -y --no-upgrade "${missing[@]}"
npm_packages
