#!/usr/bin/env bash
# Soak: plays GAMES autoplay games in a row per program and level in one
# headless run of the sanitizer build (the asan preset), each ended by a
# typed-ahead ESC after WAIT virtual ms, then answers to play on (the run may
# last 10 virtual minutes a game more than that). Every run
# must end with exit 0, no sanitizer report, a state line per game, and the
# same peak memory as a run of a tenth of the games (within SLACK_MB).
#   soak.sh [-n GAMES] [-l LEVELS] [-w WAIT_MS] [-s SLACK_MB] [PROGRAM...]
# GAMES defaults to 100, LEVELS (comma-separated) to 1,2, WAIT to 30000,
# SLACK to 4; the programs default to all four. The long run:
#   scripts/soak.sh -n 10000 -l 1,2,3
# Prints a line per program and level: games, seconds, peak memory of the
# short and the full run; exit 1 on any fault.
set -euo pipefail
cd "$(dirname "$0")/.."
games=100 levels=1,2 wait_ms=30000 slack_mb=4
while getopts "n:l:w:s:" opt; do
  case "$opt" in
    n) games=$OPTARG ;;
    l) levels=$OPTARG ;;
    w) wait_ms=$OPTARG ;;
    s) slack_mb=$OPTARG ;;
    *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))
programs=("$@")
[ ${#programs[@]} -gt 0 ] || programs=(kivo kivopos talmiro zorvik)
for v in "$games" "$wait_ms" "$slack_mb" ${levels//,/ }; do
  case "$v" in ''|*[!0-9]*) echo "soak.sh: $v is not a whole number" >&2; exit 2 ;; esac
done
[ "$games" -ge 1 ] || { echo "soak.sh: GAMES must be at least 1" >&2; exit 2; }

cmake --preset asan >/dev/null
cmake --build --preset asan -j"${SOAK_BUILD_JOBS:-$(nproc)}" --target "${programs[@]}" >/dev/null
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# No quarantine of freed blocks: it grows the sanitizer's own memory with the
# run (by tens of MB over thousands of games) and would hide the game's.
export ASAN_OPTIONS="quarantine_size_mb=0:detect_leaks=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"

# The keys of GAMES games of one program at one level.
script() {
  local prog=$1 level=$2 n=$3 i
  # KIVOPOS: a position per game (kings, queens and a pawn each), then the
  # level and no clock; after the game: a cool game, Enter cuts the closing
  # scene short, and Y or N to another setting.
  local pos="e11d10001e2e81d80001e7yay${level}n"
  local esc="{wait $wait_ms}{esc}"
  {
    printf '{enter}'
    if [ "$prog" = kivopos ]; then
      for ((i = 1; i <= n; i++)); do
        printf '%s%sy{wait 0}{enter}%s' "$pos" "$esc" "$([ "$i" -lt "$n" ] && echo y || echo n)"
      done
    else
      printf 'ay%sn' "$level"
      for ((i = 1; i < n; i++)); do printf '%sy' "$esc"; done
      printf '%snn{wait 0}{enter}' "$esc"
    fi
  } >"$work/keys"
}

# Runs one soak; sets rc, secs, kb and lines.
run() {
  local prog=$1 level=$2 n=$3 start
  script "$prog" "$level" "$n"
  start=$(date +%s)
  rc=0
  /usr/bin/time -f '%M' -o "$work/rss" "build/asan/programs/$prog/$prog" --headless --seed 7 \
    --keys-file "$work/keys" --state "$work/state" --max-virtual-ms "$(( n * (wait_ms + 600000) ))" \
    2>"$work/err" || rc=$?
  secs=$(( $(date +%s) - start ))
  kb=$(tail -1 "$work/rss")
  lines=$(wc -l <"$work/state")
}

faults=0
for prog in "${programs[@]}"; do
  for level in ${levels//,/ }; do
    short=$(( games / 10 > 0 ? games / 10 : 1 ))
    run "$prog" "$level" "$short"
    short_kb=$kb short_rc=$rc
    run "$prog" "$level" "$games"
    verdict=ok
    if [ "$short_rc" -ne 0 ] || [ "$rc" -ne 0 ]; then
      verdict="FAULT: exit $short_rc / $rc"
    elif [ -s "$work/err" ]; then
      verdict="FAULT: standard error: $(head -c 300 "$work/err")"
    elif [ "$lines" -ne $((games + 1)) ]; then
      verdict="FAULT: $lines state lines for $games games"
    elif [ "$kb" -gt $((short_kb + slack_mb * 1024)) ]; then
      verdict="FAULT: memory grows"
    fi
    printf '%-8s level %s: %6d games %6d s, peak %6d KB after %d games, %6d KB after %d%s\n' \
      "$prog" "$level" "$games" "$secs" "$short_kb" "$short" "$kb" "$games" \
      "$([ "$verdict" = ok ] && echo "" || echo "  $verdict")"
    [ "$verdict" = ok ] || faults=$((faults + 1))
  done
done
echo "soak: $faults fault(s)"
[ "$faults" -eq 0 ]
