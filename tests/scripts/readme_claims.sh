#!/bin/bash
# What the README says of key scripts and seeds, run as it says it:
# a script whose last key is a human move ends (exit 3) before the computer
# answers, and {wait 60000}{esc} lets it answer first; headless runs without
# --seed take the seed from the virtual clock, so they repeat with the same
# --clock (12:00:00 is 4320000 hundredths) and differ with another.
# tools: grep tr
set -u
build=${1:?usage: readme_claims.sh BUILD_DIR}
kivo="$build/programs/kivo/kivo"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }

# The game record in the last state line: four digits a move.
record() { grep -o '"gameRecord":"[0-9]*"' "$work/state.json" | tail -n1 | tr -dc 0-9; }
play() {
    rm -f "$work/state.json"
    "$kivo" --headless --state "$work/state.json" "$@" >/dev/null 2>&1
    rc=$?
}

move='{enter}nyn1n{right}{enter}{up}{up}{enter}'
play --seed 1 --keys "$move"
[ $rc = 3 ] && [ "$(record)" = 5254 ] || fail "last key a human move: exit $rc, record $(record), want 3 and 5254 alone"
play --seed 1 --keys "$move{wait 60000}{esc}"
r=$(record)
[ $rc = 3 ] && [ ${#r} = 8 ] && [ "${r:0:4}" = 5254 ] || fail "with {wait 60000}{esc}: exit $rc, record $r, want e2-e4 and the computer's answer"

autoplay='{enter}a y1n{wait 20000}{esc}n'
play --keys "$autoplay"
first=$(record)
play --keys "$autoplay"
[ -n "$first" ] && [ "$(record)" = "$first" ] || fail "two runs without --seed differ: $first, $(record)"
play --seed 4320000 --keys "$autoplay"
[ "$(record)" = "$first" ] || fail "the default seed is not 12:00:00 in hundredths"
play --clock 08:30:00 --keys "$autoplay"
[ "$(record)" != "$first" ] || fail "another --clock plays the same game"
[ $failed = 0 ] && echo "ok: the key-script end and the default seed are as the README says"
exit $failed
