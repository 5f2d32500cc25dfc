#!/usr/bin/env bash
# Builds the libFuzzer harnesses (the fuzz preset) and runs each for a given
# time, two at a time, from the seed corpus in fuzz/seeds.tsv plus whatever
# earlier runs added to build/fuzz/corpus/HARNESS.
#   fuzz.sh [HARNESS|all] [SECONDS] [LIBFUZZER-OPTION...]
# HARNESS: key_script options replay_file fen setup_dialog engine kivo
# kivopos talmiro zorvik.
# SECONDS defaults to 30. FUZZ_JOBS sets how many run at once (default 2).
# A finding (crash, broken invariant, leak, time-out) is written to
# build/fuzz/findings/HARNESS/ and makes the exit code 1. Prints, for every
# harness, its executions and executions per second.
set -euo pipefail
cd "$(dirname "$0")/.."
all=(key_script options replay_file fen setup_dialog engine kivo kivopos talmiro zorvik)
which="${1:-all}"
seconds="${2:-30}"
shift $(( $# < 2 ? $# : 2 ))
extra=("$@")
if [ "$which" = all ]; then
  harnesses=("${all[@]}")
else
  case " ${all[*]} " in
    *" $which "*) harnesses=("$which") ;;
    *) echo "fuzz.sh: no harness $which (one of: ${all[*]} all)" >&2; exit 2 ;;
  esac
fi
case "$seconds" in ''|*[!0-9]*) echo "fuzz.sh: SECONDS must be a whole number" >&2; exit 2 ;; esac

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j"${FUZZ_BUILD_JOBS:-$(nproc)}" >/dev/null
out=build/fuzz
python3 fuzz/seeds.py fuzz/seeds.tsv "$out/corpus"

run_one() {
  local h="$1" log="$out/logs/$1.log"
  mkdir -p "$out/findings/$h" "$out/logs"
  local time_limit=10
  case "$h" in kivo|kivopos|talmiro|zorvik) time_limit=30 ;; esac
  local rc=0
  "$out/fuzz/fuzz_$h" -max_total_time="$seconds" -timeout="$time_limit" -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$out/findings/$h/" "${extra[@]}" \
    "$out/corpus/$h" >"$log" 2>&1 || rc=$?
  local runs speed
  runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)"
  speed="$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)"
  if [ "$rc" -eq 0 ]; then
    printf '%-13s %12s runs %9s exec/s  no finding\n' "$h" "${runs:-?}" "${speed:-?}"
  else
    printf '%-13s %12s runs %9s exec/s  FINDING (exit %d), see %s\n' "$h" "${runs:-?}" "${speed:-?}" "$rc" "$log"
    grep -m3 -E 'INVARIANT|ERROR|runtime error|Test unit written' "$log" | sed 's/^/    /' || true
  fi
  return "$rc"
}

jobs="${FUZZ_JOBS:-2}"
failed=0
pids=()
for h in "${harnesses[@]}"; do
  run_one "$h" &
  pids+=($!)
  if [ "${#pids[@]}" -ge "$jobs" ]; then
    wait "${pids[0]}" || failed=1
    pids=("${pids[@]:1}")
  fi
done
for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
exit "$failed"
