#!/usr/bin/env bash
# Installs what the build and the tests need (Debian), when it is missing.
set -euo pipefail
pkgs=(cmake g++ make libsdl2-dev libpng-dev libgtest-dev xvfb xauth xdotool emscripten chromium nodejs npm)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y "${missing[@]}"
fi
