#!/usr/bin/env python3
"""KIVOPOS against stockfish on random forced mates.

Generates random positions, keeps those in which stockfish finds a mate in one
or an exact mate in two (no mate in one) for the side to move, with the set of
moves that mate that fast, runs KIVOPOS headless on each with --fen at a level,
and checks its key move against stockfish's set:

    tools/kivopos_mates.py BUILD_DIR [--ones N] [--twos N] [--seed S] [--jobs J]
                           [--save FILE | --load FILE]

Mates in one are run at levels 2, 4 and 5, mates in two at levels 4 and 5
(where a key move that mates in one or in two counts as a real mate). Prints
a line of counts per run and every failure (real mates, stalemates, other
moves, mates not seen); at level 5 also the mates that level 4 finds and
level 5 misses and the key moves that differ from level 4's. A key move that
chess refutes only by an underpromotion, and that mates when pawns become
queens (KIVOPOS's only promotion), counts apart as a mate with queen
promotions only. Exits 1 when any other key move is not a real mate or
level 5 misses a mate of level 4. With --save FILE the
positions and stockfish's sets are written as lines "FEN;one|two;moves that mate
in one;moves that mate in one or two"; --load FILE checks the positions of
such a file instead of finding new ones.
"""
import argparse
import concurrent.futures
import json
import os
import random
import shutil
import subprocess
import sys
import tempfile

# Debian puts the engine among the games, which are not always on the PATH.
STOCKFISH = shutil.which("stockfish") or shutil.which(
    "stockfish", path=os.pathsep.join(["/usr/games", "/usr/local/games"]))
FILES = "abcdefgh"


class Stockfish:
    def __init__(self):
        self.p = subprocess.Popen([STOCKFISH], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                  text=True, bufsize=1)
        self.send("uci")
        self.wait_for("uciok")
        self.send("setoption name Threads value 1")
        self.send("isready")
        self.wait_for("readyok")

    def send(self, line):
        self.p.stdin.write(line + "\n")

    def wait_for(self, word):
        lines = []
        while True:
            line = self.p.stdout.readline()
            if not line:
                raise RuntimeError("stockfish ended")
            lines.append(line.strip())
            if line.startswith(word):
                return lines

    def position(self, fen, moves=""):
        self.send("position fen " + fen + (" moves " + moves if moves else ""))

    def mate_in(self, fen, depth, moves=""):
        """n when the side to move (after the moves) mates in n moves, else None."""
        self.send("ucinewgame")
        self.position(fen, moves)
        self.send("go depth %d" % depth)
        lines = self.wait_for("bestmove")
        scored = [l.split() for l in lines if " score " in l and " pv " in l]
        if not scored:
            return None
        w = scored[-1]
        i = w.index("score")
        return int(w[i + 2]) if w[i + 1] == "mate" and int(w[i + 2]) > 0 else None

    def legal_moves(self, fen, moves=""):
        self.position(fen, moves)
        self.send("go perft 1")
        lines = self.wait_for("Nodes searched")
        return [l.split(":")[0] for l in lines if ":" in l and not l.startswith("Nodes")]

    def after(self, fen, move):
        """What the move leads to: 1 (mate at once), 2 (mate on the next move
        whatever the reply), "stalemate" or None."""
        self.send("ucinewgame")
        self.send("position fen %s moves %s" % (fen, move))
        self.send("go depth 8")
        lines = self.wait_for("bestmove")
        if lines[-1].split()[1] == "(none)":
            return 1 if any("score mate 0" in l for l in lines) else "stalemate"
        last = [l for l in lines if " score " in l][-1].split()
        i = last.index("score")
        return 2 if last[i + 1:i + 3] == ["mate", "-1"] else None

    def mates_with_queens_only(self, fen, move):
        """Whether every answer to the move, a pawn of the other side promoting
        to a queen only (as every promotion does in KIVOPOS), is met by a mate
        at once."""
        answers = [m for m in self.legal_moves(fen, move) if m[4:] in ("", "q")]
        return bool(answers) and all(self.mate_in(fen, 4, move + " " + m) == 1 for m in answers)

    def mating_moves(self, fen):
        """The moves that mate at once, and those that mate in one or two."""
        verdicts = {m: self.after(fen, m) for m in self.legal_moves(fen)}
        return (sorted(m for m, v in verdicts.items() if v == 1),
                sorted(m for m, v in verdicts.items() if v in (1, 2)))


def attacked(board, sq, by_white):
    """Whether the square (file, rank), 0-based, is attacked by the side."""
    f, r = sq
    def at(ff, rr):
        return board.get((ff, rr)) if 0 <= ff < 8 and 0 <= rr < 8 else None
    own = str.isupper if by_white else str.islower
    for df, dr in ((1, 2), (2, 1), (-1, 2), (-2, 1), (1, -2), (2, -1), (-1, -2), (-2, -1)):
        p = at(f + df, r + dr)
        if p and own(p) and p.upper() == "N":
            return True
    for df in (-1, 0, 1):
        for dr in (-1, 0, 1):
            p = at(f + df, r + dr)
            if (df or dr) and p and own(p) and p.upper() == "K":
                return True
    pawn_rank = r - 1 if by_white else r + 1
    for df in (-1, 1):
        p = at(f + df, pawn_rank)
        if p and own(p) and p.upper() == "P":
            return True
    for dirs, kinds in ((((1, 0), (-1, 0), (0, 1), (0, -1)), "RQ"),
                        (((1, 1), (1, -1), (-1, 1), (-1, -1)), "BQ")):
        for df, dr in dirs:
            ff, rr = f + df, r + dr
            while 0 <= ff < 8 and 0 <= rr < 8:
                p = board.get((ff, rr))
                if p:
                    if own(p) and p.upper() in kinds:
                        return True
                    break
                ff, rr = ff + df, rr + dr
    return False


def fen_of(board, white_to_move):
    rows = []
    for r in range(7, -1, -1):
        row, empty = "", 0
        for f in range(8):
            p = board.get((f, r))
            if p:
                row += (str(empty) if empty else "") + p
                empty = 0
            else:
                empty += 1
        rows.append(row + (str(empty) if empty else ""))
    return "/".join(rows) + (" w" if white_to_move else " b") + " - - 0 1"


def random_position(rng):
    """A legal position: the attacker has 1 to 3 pieces, the defender 0 to 2."""
    white_to_move = rng.random() < 0.7
    attacker = [rng.choice("QQRRBNP") for _ in range(rng.randint(1, 3))]
    defender = [rng.choice("QRBNPPP") for _ in range(rng.randint(0, 2))]
    if not white_to_move:
        attacker, defender = defender, attacker
    pieces = ["K", "k"] + attacker + [p.lower() for p in defender]
    board = {}
    for p in pieces:
        while True:
            sq = (rng.randrange(8), rng.randrange(8))
            if sq in board or (p.upper() == "P" and sq[1] in (0, 7)):
                continue
            board[sq] = p
            break
    kings = {p: sq for sq, p in board.items() if p in "Kk"}
    # The side not to move must not be in check.
    other_king = kings["k"] if white_to_move else kings["K"]
    if attacked(board, other_king, white_to_move):
        return None
    return fen_of(board, white_to_move)


def find_mates(count_ones, count_twos, seed):
    rng = random.Random(seed)
    sf = Stockfish()
    ones, twos = [], []
    while len(ones) < count_ones or len(twos) < count_twos:
        fen = random_position(rng)
        if not fen:
            continue
        # A quick look first: a mate in one or two for the side to move?
        fastest = sf.mate_in(fen, 6)
        if fastest not in (1, 2):
            continue
        if (fastest == 1 and len(ones) >= count_ones) or (fastest == 2 and len(twos) >= count_twos):
            continue
        keys = sf.mating_moves(fen)
        if fastest == 1 and len(ones) < count_ones:
            ones.append((fen, keys))
        elif fastest == 2 and len(twos) < count_twos:
            twos.append((fen, keys))
    return sf, ones, twos


def run_kivopos(binary, fen, level):
    """(key move, lastScore) of the computer's first move."""
    with tempfile.TemporaryDirectory() as d:
        state = os.path.join(d, "state.json")
        subprocess.run([binary, "--headless", "--fen", fen, "--fen-level", str(level),
                        "--keys", "{enter}ny{enter}nn", "--state", state],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=600)
        with open(state) as f:
            first = json.loads(f.readline())
    record = first["gameRecord"]
    move = ""
    if len(record) >= 4:
        move = FILES[int(record[0]) - 1] + record[1] + FILES[int(record[2]) - 1] + record[3]
    return move, first["lastScore"]


def matches(kivopos_move, stockfish_move):
    # KIVOPOS always promotes to a queen.
    return stockfish_move[:4] == kivopos_move and stockfish_move[4:] in ("", "q")


def check(sf, binary, positions, level, what, jobs, against=None):
    """The counts of one level's run; with against (the key moves of level 4
    on the same positions) also the mates level 4 finds and this level
    misses, and the key moves that differ from level 4's. Returns whether
    every key move is a real mate (and none is missed), and the key moves."""
    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        results = list(pool.map(lambda p: run_kivopos(binary, p[0], level), positions))
    counts = {"real mates": 0, "mates only with queen promotions": 0, "stalemates": 0, "other moves": 0,
              "mates not seen": 0}
    failures = []
    real = []
    for (fen, sets), (move, score) in zip(positions, results):
        # Levels 4 and 5 see mates in two also where a mate in one exists.
        keys = sets[0] if level < 4 else sets[1]
        real.append(any(matches(move, k) for k in keys))
        if real[-1]:
            counts["real mates"] += 1
            continue
        if abs(score) < 9000:
            kind = "mates not seen"
        elif level >= 4 and move and sf.mates_with_queens_only(fen, move):
            # Chess refutes it by an underpromotion, which KIVOPOS does not have.
            counts["mates only with queen promotions"] += 1
            failures.append("  mate only with queen promotions: %s, level %d played %s; chess's mates: %s"
                            % (fen, level, move, " ".join(keys)))
            continue
        else:
            end = sf.after(fen, move) if move else None
            kind = "stalemates" if end == "stalemate" else "other moves"
        counts[kind] += 1
        failures.append("  %s: %s, level %d played %s (lastScore %d); mates: %s"
                        % (kind, fen, level, move or "nothing", score, " ".join(keys)))
    line = ", ".join("%d %s" % (n, k) for k, n in counts.items())
    missed = 0
    if against:
        moves4, real4 = against
        missed = sum(1 for r4, r in zip(real4, real) if r4 and not r)
        other = sum(1 for m4, (m, _) in zip(moves4, results) if m4 != m)
        line += "; %d missed where level 4 mates, %d key moves other than level 4's" % (missed, other)
        for (fen, _), m4, (m, score) in zip(positions, moves4, results):
            if m4 != m:
                failures.append("  other than level 4: %s, level 4 played %s, level %d %s (lastScore %d)"
                                % (fen, m4 or "nothing", level, m or "nothing", score))
    print("%d %s at level %d: %s" % (len(positions), what, level, line))
    for f in failures:
        print(f)
    good = counts["real mates"] + counts["mates only with queen promotions"] == len(positions) and missed == 0
    return good, ([m for m, _ in results], real)


def main():
    a = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    a.add_argument("build_dir")
    a.add_argument("--ones", type=int, default=900)
    a.add_argument("--twos", type=int, default=900)
    a.add_argument("--seed", type=int, default=1)
    a.add_argument("--jobs", type=int, default=4)
    a.add_argument("--save")
    a.add_argument("--load")
    args = a.parse_args()
    binary = os.path.join(args.build_dir, "programs", "kivopos", "kivopos")
    if args.load:
        sf, ones, twos = Stockfish(), [], []
        with open(args.load) as f:
            for line in f:
                fen, kind, one, upto_two = line.rstrip("\n").split(";")
                (ones if kind == "one" else twos).append((fen, (one.split(), upto_two.split())))
    else:
        sf, ones, twos = find_mates(args.ones, args.twos, args.seed)
    if args.save:
        # written beside the file and put in place whole
        tmp = "%s.tmp%d" % (args.save, os.getpid())
        with open(tmp, "w") as f:
            for kind, positions in (("one", ones), ("two", twos)):
                for fen, (one, upto_two) in positions:
                    f.write("%s;%s;%s;%s\n" % (fen, kind, " ".join(one), " ".join(upto_two)))
        os.replace(tmp, args.save)
    ok = True
    for positions, what, levels in ((ones, "mates in one", (2, 4, 5)), (twos, "mates in two", (4, 5))):
        level4 = None
        for level in levels:
            good, keys = check(sf, binary, positions, level, what, args.jobs, level4 if level == 5 else None)
            ok &= good
            if level == 4:
                level4 = keys
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
