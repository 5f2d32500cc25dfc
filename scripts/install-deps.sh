#!/usr/bin/env bash
# Installs what the build and the tests need (Debian), when it is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
pkgs=(cmake g++ make libsdl2-dev libpng-dev libgtest-dev xvfb xauth xdotool)
# For the tests only: the PGN readers that check the kept games (pgn-extract,
# and an npm parser installed from tests/pgn/package-lock.json).
pkgs+=(pgn-extract)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# node and npm by command: some machines have them from one other package
command -v node >/dev/null || missing+=(nodejs)
command -v npm >/dev/null || missing+=(npm)
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y "${missing[@]}"
fi
# For the tests only: the npm PGN parser, at the version of the lock file.
if [ ! -d tests/pgn/node_modules/@mliebelt/pgn-parser ]; then
  (cd tests/pgn && npm ci --no-audit --no-fund)
fi
