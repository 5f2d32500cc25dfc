#!/usr/bin/env bash
# Installs what playing needs (when missing), builds and starts a program.
set -euo pipefail
cd "$(dirname "$0")/.."
programs="kivo kivopos talmiro zorvik"
usage() {
  echo "usage: play.sh [kivo|kivopos|talmiro|zorvik] [program options...]"
  echo "builds and starts one of the four programs (kivo when none is named);"
  echo "options after the name go to the program (try: play.sh kivo --help)"
}
prog="${1:-kivo}"
case "$prog" in
  -h|--help) usage; exit 0 ;;
esac
case " $programs " in
  *" $prog "*) ;;
  *) echo "play.sh: no program named \"$prog\"" >&2; usage >&2; exit 2 ;;
esac
[ $# -gt 0 ] && shift
./scripts/install-deps.sh play
cmake --preset default >/dev/null
cmake --build --preset default -j"$(nproc)" --target "$prog"
exec "./build/default/programs/$prog/$prog" "$@"
