#!/bin/bash
# The bench's node counts are the same in every run of one binary: two runs
# (two processes, so the program lies at other addresses) on a table small
# enough to overflow print the same counts. The slow-boards bench replays
# KIVO's game to its slow board and finds the same answer on 1 and on 4
# threads.
# tools: grep
set -u
build=${1:?usage: bench_counts.sh BUILD_DIR}
bench="$build/tools/kivo-bench"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }

for run in 1 2; do
    "$bench" --search fast --max-depth 1 --program talmiro --hash-mb 1 >"$work/run$run.txt" ||
        fail "kivo-bench ended with $?"
    # program, position, depth, move, score and the fast search's nodes
    while read -r program position depth move score _ _ nodes _; do
        [ "$program" = talmiro ] && echo "$program $position $depth $move $score $nodes"
    done <"$work/run$run.txt" >"$work/counts$run.txt"
done
[ -s "$work/counts1.txt" ] || fail "no rows in the bench's output"
cmp -s "$work/counts1.txt" "$work/counts2.txt" || fail "two runs print other counts: $(diff "$work/counts1.txt" "$work/counts2.txt" | head -n4)"

"$bench" --slow-boards --program kivo --threads 4 >"$work/slow.txt"
rc=$?
[ $rc = 0 ] || fail "--slow-boards ended with $rc: $(grep DIFFER "$work/slow.txt")"
grep -q '^kivo seed 4 half-move 55, depth 5:' "$work/slow.txt" || fail "no KIVO slow board: $(head -n3 "$work/slow.txt")"
for threads in ' 1 thread ' ' 4 threads'; do
    grep -Eq "^ *${threads# } +[0-9]+ nodes .* [0-9.]+x minimal .*first-move cuts .*table moves" "$work/slow.txt" ||
        fail "no figures for${threads% }: $(cat "$work/slow.txt")"
done
[ $failed = 0 ] && echo "ok: the bench's counts repeat and the slow boards agree on threads"
exit $failed
