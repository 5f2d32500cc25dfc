#!/bin/bash
# A run played in the window on a virtual X display, with keys from xdotool,
# recorded with --record: two autoplay games ended by ESC while the computer
# plays. Played back headless with --replay it ends the same way, with the
# same --state lines (clocks aside) and the same games in PGN; played back in
# the window it makes the same games again. Needs Xvfb and xdotool (both in
# scripts/install-deps.sh): without them the test fails.
# tools: Xvfb xdotool
set -u
build=${1:?usage: record_replay.sh BUILD_DIR}
kivo="$build/programs/kivo/kivo"
fail() {
    echo "FAIL: $*"
    [ -f "${work:-}/run.replay" ] && { echo "--- the replay file:"; cat "$work/run.replay"; }
    exit 1
}
for tool in Xvfb xdotool; do command -v "$tool" >/dev/null || fail "$tool is not installed"; done
[ -x "$kivo" ] || fail "no $kivo"

work=$(mktemp -d)
. "$(dirname "$0")/lib/window.sh"
cleanup() {
    stop_window_test
    [ -n "${KEEP_WORK:-}" ] && cp -r "$work" "$KEEP_WORK"
    rm -rf "$work"
}
trap cleanup EXIT

start_xvfb 1600x1200x24
export SDL_AUDIODRIVER=dummy

# The --state lines without the clocks, which count the computer's thinking
# in the window and not in the headless host.
no_clocks() { sed -E 's/"(white|black)Clock":\{[^}]*\},?//g' "$1"; }
# A PGN file without its Date tags (the headless host writes none).
no_dates() { grep -v '^\[Date ' "$1"; }

# 1. Recorded in the window: autoplay (colour yes, no sound, level 2, no
# clock); ESC after 3 s, another game, ESC after 2.5 s; no other game, no
# new settings, Enter cuts the closing scene short. A game ended takes some
# 4.5 s of the game's own delays before the prompt reads its answer.
start_window "$kivo" --record "$work/run.replay" --pgn "$work/window.pgn"
xdotool mousemove 800 600 key --delay 150 Return a space n 2 n
sleep 3
xdotool key Escape
sleep 5
xdotool key y
sleep 2.5
xdotool key Escape
sleep 5
xdotool key --delay 300 n n Return
# The farewell stays in the window until a key (which the game never reads).
sleep 2
xdotool key space
wait_window_app 30
[ "$app_rc" = 0 ] || fail "the recorded run ended with $app_rc, want 0; stderr: $(cat "$work/err.txt")"
head -n1 "$work/run.replay" | grep -Eq '^--seed [0-9]+ --clock [0-9]{2}:[0-9]{2}:[0-9]{2}$' ||
    fail "no options line: $(head -n1 "$work/run.replay")"
grep '^# state ' "$work/run.replay" | sed 's/^# state //' >"$work/window.state"
[ "$(wc -l <"$work/window.state")" = 3 ] || fail "want 3 state lines in the record: $(cat "$work/run.replay")"
[ "$(grep -c '^\[Event ' "$work/window.pgn")" = 2 ] || fail "want 2 games: $(cat "$work/window.pgn")"

# 2. Replayed headless, at once.
"$kivo" --headless --replay "$work/run.replay" --state "$work/replay.state" --pgn "$work/replay.pgn" \
    2>"$work/replay.err"
rc=$?
[ "$rc" = 0 ] || fail "the headless replay ended with $rc, want 0: $(cat "$work/replay.err")"
diff <(no_clocks "$work/window.state") <(no_clocks "$work/replay.state") >"$work/state.diff" ||
    fail "other --state lines in the replay: $(cat "$work/state.diff")"
diff <(no_dates "$work/window.pgn") <(no_dates "$work/replay.pgn") >"$work/pgn.diff" ||
    fail "other games in the replay: $(cat "$work/pgn.diff")"
moves=$(grep -v '^\[' "$work/window.pgn" | grep -o '[0-9]*\.' | wc -l)
[ "$moves" -ge 1 ] || fail "the computer made hardly any moves: $(cat "$work/window.pgn")"

# 3. Replayed in the window at the recorded speed: the same games.
start_window "$kivo" --replay "$work/run.replay" --pgn "$work/rewatch.pgn"
# A key every half second: dropped while the replay runs, it takes the
# farewell away once the replay has ended there.
for _ in $(seq 80); do
    kill -0 "$app_pid" 2>/dev/null || break
    xdotool key space
    sleep 0.5
done
wait_window_app 1
[ "$app_rc" = 0 ] || fail "the window replay ended with $app_rc, want 0; stderr: $(cat "$work/err.txt")"
diff <(no_dates "$work/window.pgn") <(no_dates "$work/rewatch.pgn") >"$work/pgn.diff" ||
    fail "other games in the window replay: $(cat "$work/pgn.diff")"
echo "ok: a run of $moves moves recorded in the window;" \
     "the headless replay and the window replay play the same games"
