#!/usr/bin/env bash
# Installs what is missing, builds and starts a program (kivo by default).
set -euo pipefail
cd "$(dirname "$0")/.."
prog="${1:-kivo}"
[ $# -gt 0 ] && shift
./scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default -j"$(nproc)" --target "$prog"
exec "./build/default/programs/$prog/$prog" "$@"
