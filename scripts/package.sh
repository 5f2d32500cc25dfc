#!/usr/bin/env bash
# Builds the Debian package (build/package/kivo_VERSION_ARCH.deb) and checks
# it with lintian. Install it with: apt-get install ./build/package/kivo_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh package
cmake --preset package >/dev/null
cmake --build --preset package -j"$(nproc)"
rm -f build/package/kivo_*.deb
cpack --preset package >/dev/null
deb=$(ls build/package/kivo_*.deb)
dpkg-deb --info "$deb"
echo "--- lintian"
lintian --tag-display-limit 0 "$deb" || { echo "lintian found errors" >&2; exit 1; }
echo "built $deb"
