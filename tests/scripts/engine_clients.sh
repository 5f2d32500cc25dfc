#!/bin/bash
# The engine mode against real clients: whole games against Stockfish,
# Fairy-Stockfish (as losalamos, and with ZORVIK's rules), polyglot and the
# programs themselves over UCI and XBoard, every move checked by chess.js or
# Fairy-Stockfish (tests/clients/games.test.js); perft against Stockfish's
# and Fairy-Stockfish's, KIVOPOS's mates checked by Stockfish, the level's
# move against the headless game's, and bad input to the real binary
# (tests/clients/positions.test.js).
# tools: node /usr/games/stockfish /usr/games/fairy-stockfish /usr/games/polyglot
set -u
build=${1:?usage: engine_clients.sh BUILD_DIR}
build=$(cd "$build" && pwd)
here=$(cd "$(dirname "$0")/../clients" && pwd)
export PATH="/usr/games:$PATH"
[ -d "$here/node_modules/chess.js" ] || { echo "FAIL: tests/clients has no node_modules (scripts/install-deps.sh test runs npm ci there)"; exit 1; }
cd "$here" && KIVO_BUILD="$build" node --test games.test.js positions.test.js
