#!/usr/bin/env python3
"""A UCI engine with one fault, for the strength tool's tests.

  illegal  answers every go with e2e5
  crash    ends (exit code 3) at the first go
  hang     never answers a go
  shuffle  moves its knight back and forth: after the book line
           e2e4 e7e5 g1f3 b8c6, White plays Nf3-g1-f3, Black Nc6-b8-c6
           (the position after e2e4 e7e5 comes for the third time at ply 10)
"""
import sys

mode = sys.argv[1]
moves = []
for line in sys.stdin:
    words = line.split()
    if not words:
        continue
    if words[0] == "uci":
        print("id name fake " + mode)
        print("uciok")
    elif words[0] == "isready":
        print("readyok")
    elif words[0] == "position":
        moves = words[words.index("moves") + 1:] if "moves" in words else []
    elif words[0] == "go":
        if mode == "illegal":
            print("info depth 1 score cp 0 pv e2e5")
            print("bestmove e2e5")
        elif mode == "crash":
            sys.exit(3)
        elif mode == "shuffle":
            n = len(moves)
            if n % 2 == 0:
                move = "f3g1" if (n - 4) // 2 % 2 == 0 else "g1f3"
            else:
                move = "c6b8" if (n - 5) // 2 % 2 == 0 else "b8c6"
            print("bestmove " + move)
    elif words[0] == "quit":
        break
    sys.stdout.flush()
