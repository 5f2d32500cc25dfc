#!/bin/bash
# The ways the window ends a run while a game is under way: closed, SIGTERM,
# SIGINT. Each keeps the game as far as it went in the --pgn file (once,
# cut off with a note saying how, read by pgn-extract) and exits as the
# README says (0, 143, 130); a record that cannot be written (--record to a
# device that fails every write) is reported, names its file and gives 5.
# tools: Xvfb xdotool python3 mknod import convert compare
set -u
build=${1:?usage: window_endings.sh BUILD_DIR}
kivo="$build/programs/kivo/kivo"
pgn_extract=/usr/games/pgn-extract
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
for tool in Xvfb xdotool python3 mknod import convert compare; do command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed"; exit 1; }; done
[ -x "$pgn_extract" ] || { echo "FAIL: no $pgn_extract"; exit 1; }
[ -x "$kivo" ] || { echo "FAIL: no $kivo"; exit 1; }

work=$(mktemp -d)
. "$(dirname "$0")/lib/window.sh"
start_window_test
mknod "$work/devfull" c 1 7  # what /dev/full is, of this test's own

# Two players, no sound, level 1, no clock; 1. e4. The game waits for
# Black's move when the run ends: the window shows what a headless run of
# the same keys shows.
"$kivo" --headless --keys '{enter}2n1n{right}{enter}{up}{up}{enter}{shot '"$work/e4.png"'}{esc}' >/dev/null 2>&1
[ -s "$work/e4.png" ] || { echo "FAIL: no picture of the board after 1. e4"; exit 1; }
play_e4() {
    xdotool mousemove 800 600 key --delay 150 Return 2 n 1 n Right Return Up Up Return
    wait_picture "$work/e4.png" 60
}

for how in close SIGTERM SIGINT; do
    games=$work/$how.pgn
    start_window "$kivo" --pgn "$games"
    play_e4
    case $how in
        close) close_window "$window" || fail "$how: could not send the close request"; want_rc=0; note="window closed" ;;
        SIGTERM) kill -TERM "$app_pid"; want_rc=143; note="SIGTERM" ;;
        SIGINT) kill -INT "$app_pid"; want_rc=130; note="SIGINT" ;;
    esac
    wait_window_app 10
    [ "$app_rc" = "$want_rc" ] || fail "$how: exit $app_rc, want $want_rc; stderr: $(cat "$work/err.txt")"
    [ "$(grep -c '^\[Event ' "$games" 2>/dev/null)" = 1 ] || fail "$how: want one game: $(cat "$games" 2>&1)"
    grep -qx "1. e4" "$games" && grep -qxF "{game cut off: $note} *" "$games" ||
        fail "$how: not the game cut off by $note: $(cat "$games" 2>&1)"
    "$pgn_extract" -s "$games" -o "$work/again.pgn" 2>"$work/extract.err" && [ ! -s "$work/extract.err" ] ||
        fail "$how: pgn-extract: $(cat "$work/extract.err")"
    grep -q '^1\. e4' "$work/again.pgn" || fail "$how: pgn-extract lost the move: $(cat "$work/again.pgn")"
done

# A record that cannot be written: the run goes on, and its end says so.
start_window "$kivo" --record "$work/devfull"
play_e4
close_window "$window" || fail "record: could not send the close request"
wait_window_app 10
[ "$app_rc" = 5 ] || fail "record: exit $app_rc, want 5; stderr: $(cat "$work/err.txt")"
grep -qF "kivo: cannot write $work/devfull: No space left on device" "$work/err.txt" ||
    fail "record: the message does not name the file: $(cat "$work/err.txt")"
[ "$(grep -c 'cannot write' "$work/err.txt")" = 1 ] || fail "record: said more than once: $(cat "$work/err.txt")"
[ -c "$work/devfull" ] || fail "record: the device was replaced"

[ "$failures" = 0 ] || { echo "$failures failures"; exit 1; }
echo "ok: closed, SIGTERM and SIGINT keep the game cut off (exit 0, 143, 130); a record that fails gives 5"
