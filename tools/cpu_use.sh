#!/bin/bash
# The CPU a running program uses, as a percentage of one core, over a span
# of seconds (default 30): all its threads, user and system time, read from
# /proc/PID/stat before and after.
#   tools/cpu_use.sh PID [SECONDS]
set -eu
pid=${1:?usage: cpu_use.sh PID [SECONDS]}
seconds=${2:-30}
ticks() {
    # Fields 14 and 15 (utime, stime) follow the command name in parentheses,
    # which may itself hold spaces: count from the closing parenthesis.
    local stat
    stat=$(cat "/proc/$pid/stat") || { echo "no process $pid" >&2; exit 1; }
    stat=${stat##*) }
    set -- $stat
    echo $(( ${12} + ${13} ))
}
hz=$(getconf CLK_TCK)
before=$(ticks)
start=$(date +%s.%N)
sleep "$seconds"
after=$(ticks)
end=$(date +%s.%N)
awk -v t=$((after - before)) -v hz="$hz" -v s="$start" -v e="$end" \
    'BEGIN { printf "%.2f%% of a core over %.1f s (%d ticks)\n", 100 * t / hz / (e - s), e - s, t }'
