#!/bin/bash
# The real XBoard under Xvfb plays kivo --engine against itself and
# talmiro --engine against itself as losalamos (the 6x6 board from the
# engine's setup command): the engines' moves reach XBoard, XBoard takes
# every one (no illegal move either way) and saves the game; a picture of
# each board is left in BUILD/engine_xboard/ to be looked at.
# tools: Xvfb /usr/games/xboard import identify
set -u
build=${1:?usage: engine_xboard.sh BUILD_DIR}
build=$(cd "$build" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
shots="$build/engine_xboard"
mkdir -p "$shots"
failed=0
fail() { echo "FAIL: $*"; failed=1; }
source "$here/lib/window.sh"
trap 'stop_window_test; [ -n "${xb_pid:-}" ] && kill "$xb_pid" 2>/dev/null; rm -rf "$work"' EXIT
start_xvfb 1280x1024x24
export HOME="$work"  # XBoard keeps its settings there

# play NAME [XBOARD OPTION...]: a game of NAME --engine against itself, with a
# five-minute clock (the engine's level, not its last minute), to its end
play() {
    local name=$1 engine="$build/programs/$1/$1 --engine"
    shift
    local log="$work/$name.debug" pgn="$work/$name.pgn"
    /usr/games/xboard "$@" -fcp "$engine" -scp "$engine" -firstOptions "Level=2,Seed=3" \
        -secondOptions "Level=2,Seed=4" -mode TwoMachines -tc 5 -size medium -debug -nameOfDebugFile "$log" \
        -saveGameFile "$pgn" -popupExitMessage false >"$work/$name.out" 2>&1 &
    xb_pid=$!
    for _ in $(seq 600); do
        grep -q '^\[Result "\(1-0\|0-1\|1/2-1/2\)"\]' "$pgn" 2>/dev/null && break
        kill -0 "$xb_pid" 2>/dev/null || break
        sleep 0.1
    done
    # the final board, as soon as XBoard shows more than a blank screen's colours
    for _ in $(seq 100); do
        import -window root "$shots/$name.png" && [ "$(identify -format '%k' "$shots/$name.png")" -gt 100 ] && break
        sleep 0.1
    done
    kill "$xb_pid" 2>/dev/null
    wait "$xb_pid" 2>/dev/null
    xb_pid=""
    grep -q '^\[Result "\(1-0\|0-1\|1/2-1/2\)"\]' "$pgn" 2>/dev/null || fail "$name: no finished game saved"
    local moves
    moves=$(grep -c '^[0-9]* <\(first \|second\): move ' "$log")
    [ "$moves" -ge 6 ] || fail "$name: XBoard got $moves moves from the engines"
    grep -q ': Illegal move' "$log" && fail "$name: an illegal move: $(grep -m1 ': Illegal move' "$log")"
    grep -q 'Error (' "$log" && fail "$name: an engine error: $(grep -m1 'Error (' "$log")"
    # the board is drawn: the picture holds more than a blank screen's colours
    [ "$(identify -format '%k' "$shots/$name.png")" -gt 100 ] || fail "$name: the screenshot shows no board"
    echo "$name: $moves engine moves, $(grep '^\[Result' "$pgn"), picture $shots/$name.png"
}

play kivo
play talmiro -variant losalamos
grep -q '<first : setup (PN.RQKpn.rqk) 6x6+0_fairy rnqknr/pppppp/6/6/PPPPPP/RNQKNR w - - 0 1' "$work/talmiro.debug" ||
    fail "talmiro: no setup of the 6x6 board"
grep -q '^\[FEN "rnqknr/pppppp/6/6/PPPPPP/RNQKNR w - - 0 1"\]' "$work/talmiro.pgn" ||
    fail "talmiro: the game is not from the 6x6 start position: $(grep '^\[' "$work/talmiro.pgn" | tr '\n' ' ')"
[ $failed = 0 ] && echo "ok: XBoard played kivo and talmiro (losalamos)"
exit $failed
