#!/bin/bash
# Every program recorded in the window (--record) with the options that
# change its game (a seed, or none and the one the clock gives; KIVOPOS's
# --fen, --fen-level and --computer), played to its end with keys from
# xdotool, then replayed headless: the same games (PGN without the date),
# the same --state lines (clocks aside) and, for KIVOPOS, the same moves line.
# tools: Xvfb xdotool
set -u
build=${1:?usage: record_options.sh BUILD_DIR}
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
for tool in Xvfb xdotool; do command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed"; exit 1; }; done

work=$(mktemp -d)
. "$(dirname "$0")/lib/window.sh"
start_window_test

no_clocks() { sed -E 's/"(white|black)Clock":\{[^}]*\},?//g'; }
no_dates() { grep -v '^\[Date ' "$1"; }

# NAME PROGRAM "KEY-GROUPS" OPTION...: records the run, with a pause of
# $pause seconds after each group of xdotool keys (the computer moves
# meanwhile), then replays it.
pause=1.5
check() {
    local name=$1 program=$2 groups=$3
    shift 3
    local exe=$build/programs/$program/$program dir=$work/$name
    mkdir -p "$dir"
    start_window "$exe" --record "$dir/run.replay" --pgn "$dir/window.pgn" "$@"
    xdotool mousemove 800 600
    local group
    IFS=, read -ra keygroups <<<"$groups"
    for group in "${keygroups[@]}"; do
        # shellcheck disable=SC2086
        xdotool key --delay 150 $group
        sleep "$pause"
    done
    wait_window_app 20
    cp "$work/out.txt" "$dir/window.out"
    [ "$app_rc" = 0 ] || { fail "$name: the recorded run ended with $app_rc: $(cat "$work/err.txt")"; return; }
    grep '^# state ' "$dir/run.replay" | sed 's/^# state //' | no_clocks >"$dir/window.state"
    "$exe" --headless --replay "$dir/run.replay" --state "$dir/replay.state.raw" --pgn "$dir/replay.pgn" \
        >"$dir/replay.out" 2>"$dir/replay.err"
    local rc=$?
    [ "$rc" = 0 ] || { fail "$name: the replay ended with $rc: $(cat "$dir/replay.err"); $(head -n1 "$dir/run.replay")"; return; }
    no_clocks <"$dir/replay.state.raw" >"$dir/replay.state"
    [ -s "$dir/window.state" ] || fail "$name: no state lines in the record"
    diff "$dir/window.state" "$dir/replay.state" >"$dir/state.diff" || fail "$name: other states: $(cat "$dir/state.diff")"
    grep -q '^\[Event ' "$dir/window.pgn" || fail "$name: no game kept in the window"
    diff <(no_dates "$dir/window.pgn") <(no_dates "$dir/replay.pgn") >"$dir/pgn.diff" ||
        fail "$name: other games: $(cat "$dir/pgn.diff")"
    diff "$dir/window.out" "$dir/replay.out" >/dev/null || fail "$name: other output: $(cat "$dir/replay.out")"
    echo "$name: $(head -n1 "$dir/run.replay")"
}

# A game against the computer (normal, White, no sound, level 2, no clock):
# a move, the computer's answer, ESC; no other game, no new settings, the
# closing scene cut short, a key for the farewell.
check kivo kivo "Return n y n 2 n,Right Return Up Up Return,Escape,n n Return,space" --seed 11
check talmiro talmiro "Return n y n 2 n,Left Return Up Return,Escape,n n Return,space" --seed 12
check zorvik zorvik "Return n y n 2 n,Left Return Up Return,Escape,n n Return,space"
# A mate in two from the command line, the computer on both sides at level
# 4: no clock; the cool game, the closing scene, no other setting. Sound is
# on: the end tune and the closing scene's notes take their time.
pause=4
check kivopos kivopos "Return n,y,Return,n,space" --fen '8/2K2Q2/8/k7/8/8/8/8 w - - 0 1' --fen-level 4 --computer both
grep -q "^moves: " "$work/kivopos/window.out" || fail "kivopos: no moves line: $(cat "$work/kivopos/window.out")"

[ "$failures" = 0 ] || { echo "$failures failures"; exit 1; }
echo "ok: every program recorded with its game's options replays headless to the same games and states"
