#!/bin/bash
# The strength tool's own logic (tests/strength): the Elo fit on results with
# a known answer, its notation and draw rules, the PGN it writes read by
# pgn-extract, and short matches of Stockfish, Fairy-Stockfish, the random
# mover and engines that play an illegal move, crash or hang, and the
# README's strength table against the fit of the kept results. The engines
# come from Debian's stockfish, fairy-stockfish and pgn-extract packages
# (in /usr/games, which the tool looks in).
# tools: python3 /usr/games/stockfish /usr/games/fairy-stockfish /usr/games/pgn-extract
set -u
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
cd "$root" && PYTHONDONTWRITEBYTECODE=1 python3 -m unittest tests/strength/strength_test.py
