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
xvfb_pid=""
kivo_pid=""
cleanup() {
    [ -n "$kivo_pid" ] && kill "$kivo_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    [ -n "${KEEP_WORK:-}" ] && cp -r "$work" "$KEEP_WORK"
    rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=":$(head -n1 "$work/display")"
export SDL_AUDIODRIVER=dummy
unset SDL_VIDEODRIVER
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

# Starts kivo in the window with the options given and waits for the window.
start_kivo() {
    local attempt
    for attempt in 1 2; do
        "$kivo" "$@" >"$work/out.txt" 2>"$work/err.txt" &
        kivo_pid=$!
        window=""
        for _ in $(seq 100); do
            window=$(xdotool search --name '^kivo$' 2>/dev/null | head -n1)
            [ -n "$window" ] && break
            kill -0 "$kivo_pid" 2>/dev/null || break
            sleep 0.1
        done
        [ -n "$window" ] && break
        wait "$kivo_pid" 2>/dev/null
        kivo_pid=""
        sleep 0.5
    done
    [ -n "$window" ] || fail "no window appeared; stderr: $(cat "$work/err.txt")"
    sleep 0.5
}

# Waits up to $1 seconds for kivo to end; its exit code in $kivo_rc.
wait_kivo() {
    for _ in $(seq "$(( $1 * 10 ))"); do kill -0 "$kivo_pid" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$kivo_pid" 2>/dev/null && fail "kivo did not end; stderr: $(cat "$work/err.txt")"
    wait "$kivo_pid"
    kivo_rc=$?
    kivo_pid=""
}

# The --state lines without the clocks, which count the computer's thinking
# in the window and not in the headless host.
no_clocks() { sed -E 's/"(white|black)Clock":\{[^}]*\},?//g' "$1"; }
# A PGN file without its Date tags (the headless host writes none).
no_dates() { grep -v '^\[Date ' "$1"; }

# 1. Recorded in the window: autoplay (colour yes, no sound, level 2, no
# clock); ESC after 3 s, another game, ESC after 2.5 s; no other game, no
# new settings, Enter cuts the closing scene short. A game ended takes some
# 4.5 s of the game's own delays before the prompt reads its answer.
start_kivo --record "$work/run.replay" --pgn "$work/window.pgn"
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
wait_kivo 30
[ "$kivo_rc" = 0 ] || fail "the recorded run ended with $kivo_rc, want 0; stderr: $(cat "$work/err.txt")"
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
start_kivo --replay "$work/run.replay" --pgn "$work/rewatch.pgn"
# A key every half second: dropped while the replay runs, it takes the
# farewell away once the replay has ended there.
for _ in $(seq 80); do
    kill -0 "$kivo_pid" 2>/dev/null || break
    xdotool key space
    sleep 0.5
done
wait_kivo 1
[ "$kivo_rc" = 0 ] || fail "the window replay ended with $kivo_rc, want 0; stderr: $(cat "$work/err.txt")"
diff <(no_dates "$work/window.pgn") <(no_dates "$work/rewatch.pgn") >"$work/pgn.diff" ||
    fail "other games in the window replay: $(cat "$work/pgn.diff")"
echo "ok: a run of $moves moves recorded in the window;" \
     "the headless replay and the window replay play the same games"
