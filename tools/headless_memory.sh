#!/usr/bin/env bash
# The headless host's memory over a long run: plays N autoplay games (level
# 1, sound on, the tone log written) of each program, and N/10 games, and
# prints the largest resident size of both runs. The two should be within a
# few MB of each other: nothing of the run is kept in memory as it goes.
#   tools/headless_memory.sh BUILD_DIR [N]     (default N = 1000)
# tools: python3 time
set -euo pipefail
build=${1:?usage: headless_memory.sh BUILD_DIR [GAMES]}
games=${2:-1000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
for program in kivo talmiro zorvik; do
    rss=()
    for n in $((games / 10)) "$games"; do
        # Each game: ESC ten virtual minutes on (if it has not ended by then),
        # Y for another.
        python3 -c "import sys; sys.stdout.write('{enter}ay1n' + '{wait 600000}{esc}y' * $n)" >"$work/keys.txt"
        /usr/bin/time -f %M -o "$work/rss" "$build/programs/$program/$program" --headless --seed 1 \
            --max-virtual-ms 31536000000000 --keys-file "$work/keys.txt" --tones "$work/tones.txt" \
            --state "$work/state.txt" >/dev/null 2>&1 || true
        played=$(($(wc -l <"$work/state.txt") - 1))
        rss+=("$(tail -n1 "$work/rss")")
        echo "$program: $played games, max resident $(tail -n1 "$work/rss") KB, tone log $(wc -c <"$work/tones.txt") bytes"
    done
    if [ "${rss[1]}" -gt $((rss[0] + 4096)) ]; then
        echo "$program: memory grew by $((rss[1] - rss[0])) KB" >&2
        status=1
    fi
done
exit $status
