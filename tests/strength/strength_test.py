"""The strength tool's own logic: the fit on results with a known answer, the
notation and rules it adds to the referee's, and short matches with real
engines and with faulty ones."""
import importlib.machinery
import importlib.util
import json
import math
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
TOOL = os.path.join(ROOT, "tools", "strength")
FAKE = os.path.join(HERE, "fake_uci.py")

loader = importlib.machinery.SourceFileLoader("strength", TOOL)
module_spec = importlib.util.spec_from_loader("strength", loader)
strength = importlib.util.module_from_spec(module_spec)
loader.exec_module(strength)


def games(white, black, n, wins, draws=0):
    """n games of white against black: wins for White, then draws, then losses."""
    return ([(white, black, 1.0)] * wins + [(white, black, 0.5)] * draws
            + [(white, black, 0.0)] * (n - wins - draws))


def elo(p):
    return 400 * math.log10(p / (1 - p))


class FitTest(unittest.TestCase):
    def test_known_answers(self):
        # (name, games, fixed, prior draws, expected ratings, expected first-move advantage)
        cases = [
            ("75% in 400 games, colours even",
             games("B", "A", 200, 150) + games("A", "B", 200, 50), {"A": 1000}, 0,
             {"A": 1000, "B": 1000 + elo(0.75)}, 0),
            ("draws count half: 100 wins and 100 draws of 200 is 75%",
             games("B", "A", 100, 50, 50) + games("A", "B", 100, 0, 50), {"A": 0}, 0,
             {"B": elo(0.75)}, 0),
            ("a consistent chain of three: 75%, 75%, 90%",
             games("B", "A", 100, 75) + games("A", "B", 100, 25)
             + games("C", "B", 100, 75) + games("B", "C", 100, 25)
             + games("C", "A", 100, 90) + games("A", "C", 100, 10), {"A": 0}, 0,
             {"B": elo(0.75), "C": 2 * elo(0.75)}, 0),
            ("equal players, White scores 64% with either",
             games("A", "B", 100, 64) + games("B", "A", 100, 64), {"A": 0}, 0,
             {"B": 0}, elo(0.64)),
            ("a perfect score stays finite with one virtual draw: 20.5 of 21",
             games("B", "A", 10, 10) + games("A", "B", 10, 0), {"A": 0}, 1,
             {"B": elo(20.5 / 21)}, 0),
            ("two fixed anchors: the level between them, no anchor moves",
             games("L", "X", 50, 25) + games("X", "L", 50, 25)
             + games("L", "Y", 50, 25) + games("Y", "L", 50, 25), {"X": 1300, "Y": 1700}, 0,
             {"L": 1500, "X": 1300, "Y": 1700}, 0),
            ("a group that never met an anchor has its first player at 0",
             games("A", "F", 20, 15) + games("F", "A", 20, 5)
             + games("P", "Q", 20, 10) + games("Q", "P", 20, 10), {"F": 2000}, 0,
             {"F": 2000, "A": 2000 + elo(0.75), "P": 0, "Q": 0}, 0),
        ]
        for name, results, fixed, prior, want, want_adv in cases:
            with self.subTest(name):
                ratings, widths, adv, _ = strength.fit(results, fixed, prior)
                for player, value in want.items():
                    self.assertAlmostEqual(ratings[player], value, places=3, msg=player)
                self.assertAlmostEqual(adv, want_adv, places=3)
                for player in fixed:
                    self.assertEqual(widths[player], 0.0)

    def test_interval_is_the_curvature_of_the_likelihood(self):
        # p(1-p) n k^2 is the information of one rating difference
        ratings, widths, _, _ = strength.fit(
            games("B", "A", 200, 150) + games("A", "B", 200, 50), {"A": 0}, 0, first_move=False)
        k = math.log(10) / 400
        self.assertAlmostEqual(widths["B"], 1.959964 / math.sqrt(400 * 0.75 * 0.25 * k * k), places=3)
        # twice the games, the interval shrinks by the root of two
        _, wider, _, _ = strength.fit(
            games("B", "A", 100, 75) + games("A", "B", 100, 25), {"A": 0}, 0, first_move=False)
        self.assertAlmostEqual(wider["B"] / widths["B"], math.sqrt(2), places=3)
        # the information adds up over opponents: 50 + 50 games against two
        # fixed anchors hold a level as well as 100 against one
        one = strength.fit(games("L", "X", 100, 50), {"X": 0}, 0, first_move=False)[1]["L"]
        two = strength.fit(games("L", "X", 50, 25) + games("L", "Y", 50, 25), {"X": -1, "Y": 1},
                           0, first_move=False)[1]["L"]
        self.assertAlmostEqual(one, two, delta=0.5)


class RulesTest(unittest.TestCase):
    def test_insufficient_material(self):
        cases = [
            ("4k3/8/8/8/8/8/8/4K3 w - - 0 1", True),
            ("4k3/8/8/8/8/8/8/4KN2 w - - 0 1", True),
            ("4k3/8/8/8/8/8/8/4KB2 w - - 0 1", True),
            ("4kb2/8/8/8/8/8/8/2B1K3 w - - 0 1", True),    # bishops on one colour
            ("4k1b1/8/8/8/8/8/8/2B1K3 w - - 0 1", False),  # on both colours
            ("4k3/8/8/8/8/8/8/3NKN2 w - - 0 1", False),
            ("4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", False),
            ("4k3/8/8/8/8/8/8/4KR2 w - - 0 1", False),
            ("3k2/6/6/6/6/3KN1 w - - 0 1", True),            # the 6x6 board
            ("3k2/6/6/6/6/R2K2 w - - 0 1", False),
        ]
        for fen, want in cases:
            with self.subTest(fen):
                self.assertEqual(strength.insufficient_material(fen), want)

    def test_notation_from_the_referees_moves(self):
        referee = strength.Referee("chess")
        self.addCleanup(referee.close)
        cases = [
            ("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1g1", "O-O"),
            ("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1c1", "O-O-O"),
            ("r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8c8", "O-O-O"),
            ("4k3/8/8/8/8/5N2/8/1N2K3 w - - 0 1", "b1d2", "Nbd2"),
            ("4k3/8/8/8/8/R7/8/R3K3 w - - 0 1", "a1a2", "R1a2"),
            ("4k3/8/8/8/Q6Q/8/8/4K2Q w - - 0 1", "h4e4", "Qh4e4+"),
            ("3r3k/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7d8q", "exd8=Q+"),
            ("3r3k/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7e8n", "e8=N"),
            ("4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", "exd6"),
            ("6k1/5ppp/8/8/8/8/8/R3K3 w - - 0 1", "a1a8", "Ra8#"),
            ("4k3/8/8/8/8/8/3p4/4K3 w - - 0 1", "e1d2", "Kxd2"),
        ]
        for fen, move, want in cases:
            with self.subTest(fen=fen, move=move):
                before = referee.state([], start=fen)
                self.assertIn(move, before["legal"])
                after = referee.state([move], start=fen)
                self.assertEqual(strength.san(before["fen"], move, before["legal"],
                                              after["checkers"], after["legal"]), want)

    def test_zorvik_board_of_the_variant_file(self):
        referee = strength.Referee("zorvik", strength.ZORVIK_RULES)
        self.addCleanup(referee.close)
        self.assertEqual(referee.start_fen, "rbnkbr/pppppp/6/6/PPPPPP/RBNKBR w - - 0 1")
        start = referee.state([])
        # single steps only, and the knight's four moves
        self.assertEqual(sorted(start["legal"]),
                         sorted([f"{f}2{f}3" for f in "abcdef"] + ["c1b3", "c1d3"]))
        # promotion to rook, bishop or knight only; no castling onto a rook
        promote = referee.state([], start="6/1P1k2/6/6/6/R2K2 w - - 0 1")
        self.assertEqual(sorted(m for m in promote["legal"] if m.startswith("b5")),
                         ["b5b6b", "b5b6n", "b5b6r"])
        self.assertNotIn("d1a1", promote["legal"])


class ReadmeTableTest(unittest.TestCase):
    def test_the_readme_table_is_the_fit_of_the_kept_results(self):
        with open(os.path.join(ROOT, "README.md")) as f:
            readme = f.read()
        section = readme.split("### The table", 1)[1].split("\n## ", 1)[0]
        claimed = {tuple(c.strip() for c in line.strip("|").split("|")[:5])
                   for line in section.splitlines()
                   if re.match(r"\| (kivo|kivopos|talmiro|zorvik) \| \d", line)}
        self.assertEqual(len(claimed), 5 + 5 + 9 + 9)
        out = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, out)
        fit = subprocess.run([sys.executable, TOOL, "--program", "all", "--out", out, "--merge",
                              os.path.join(ROOT, "tools", "strength_results.jsonl.gz"),
                              "--fit-only"], capture_output=True, text=True, timeout=120)
        self.assertEqual(fit.returncode, 0, fit.stderr)
        made = {tuple(c.strip() for c in line.strip("|").split("|")[:5])
                for line in fit.stdout.splitlines()
                if re.match(r"\| (kivo|kivopos|talmiro|zorvik) \| \d", line)}
        self.assertEqual(claimed, made)


class MatchTest(unittest.TestCase):
    """Whole mini-matches through the command line."""

    def run_tool(self, *args):
        out = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, out)
        proc = subprocess.run([sys.executable, TOOL, "--out", out, "--jobs", "2", *args],
                              capture_output=True, text=True, timeout=240)
        with open(os.path.join(out, "results.jsonl")) as f:
            records = [json.loads(line) for line in f]
        return proc, records, out

    def test_real_engines_and_the_pgn_pgn_extract_reads(self):
        proc, records, out = self.run_tool("--program", "check", "--openings", "1",
                                           "--match", "sf-depth1-skill0", "random")
        self.assertEqual(proc.returncode, 0, proc.stderr)
        self.assertEqual(len(records), 2)
        self.assertEqual({(r["white"], r["black"]) for r in records},
                         {("sf-depth1-skill0", "random"), ("random", "sf-depth1-skill0")})
        for r in records:
            self.assertIn(r["result"], ("1-0", "0-1", "1/2-1/2"))
            self.assertIsNone(r["fault"])
            self.assertEqual(r["moves"][:4], "e2e4 e7e5 g1f3 b8c6".split())
        pgn = os.path.join(out, "games-chess.pgn")
        extract = shutil.which("pgn-extract") or "/usr/games/pgn-extract"
        check = subprocess.run([extract, "-s", "--fencomments", pgn],
                               capture_output=True, text=True)
        self.assertEqual(check.returncode, 0)
        self.assertEqual(check.stderr.strip(), "")
        self.assertEqual(check.stdout.count("[Event "), 2)
        # every move kept, the book's and the engines': pgn-extract's last
        # position is the referee's
        referee = strength.Referee("chess")
        self.addCleanup(referee.close)
        for r in records:
            game = [g for g in check.stdout.split("[Event ")[1:]
                    if f'[Round "{r["id"]}"]' in g][0]
            final = referee.state(r["moves"])["fen"].split()
            fens = [c.split() for c in re.findall(r"\{([^}]*)\}", game) if "/" in c]
            self.assertEqual(fens[-1][:2], final[:2])
        self.assertIn("| sf-depth1-skill0 |", proc.stdout)
        # the results make the table again, and a run merged twice counts once
        again = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, again)
        compact = os.path.join(again, "compact.jsonl.gz")
        fit = subprocess.run([sys.executable, TOOL, "--program", "check", "--out", again,
                              "--merge", out, "--merge", out, "--fit-only",
                              "--save-results", compact], capture_output=True, text=True, timeout=60)
        self.assertEqual(fit.returncode, 0, fit.stderr)
        with open(os.path.join(again, "results.jsonl")) as f:
            self.assertEqual(len(f.readlines()), 2)
        third = os.path.join(again, "third")
        refit = subprocess.run([sys.executable, TOOL, "--program", "check", "--out", third,
                                "--merge", compact, "--fit-only"], capture_output=True, text=True,
                               timeout=60)
        self.assertEqual(refit.stdout, fit.stdout)
        row = [l for l in proc.stdout.splitlines() if l.startswith("| sf-depth1-skill0 |")]
        self.assertEqual(row, [l for l in fit.stdout.splitlines()
                               if l.startswith("| sf-depth1-skill0 |")])

    def test_faults_lose_and_are_reported(self):
        cases = [("illegal", "illegal move 'e2e5'"), ("crash", "crash"), ("hang", "hang")]
        for mode, reason in cases:
            with self.subTest(mode):
                proc, records, _ = self.run_tool(
                    "--program", "check", "--openings", "1", "--move-timeout", "1",
                    "--engine", f"bad={sys.executable} {FAKE} {mode}", "--match", "bad", "random")
                self.assertEqual(proc.returncode, 1)
                self.assertIn("ENGINE FAULT", proc.stderr)
                self.assertEqual(len(records), 2)
                for r in records:
                    self.assertEqual(r["result"], "0-1" if r["white"] == "bad" else "1-0")
                    self.assertIn(reason, r["reason"])
                    self.assertEqual(r["fault"][0], "bad")

    def test_threefold_repetition_ends_the_game(self):
        proc, records, _ = self.run_tool(
            "--program", "check", "--openings", "1",
            "--engine", f"shuffle={sys.executable} {FAKE} shuffle", "--match", "shuffle", "shuffle")
        self.assertEqual(proc.returncode, 0, proc.stderr)
        for r in records:
            self.assertEqual((r["result"], r["reason"], r["plies"]), ("1/2-1/2", "repetition", 10))

    def test_a_zorvik_match(self):
        proc, records, out = self.run_tool("--program", "zorvik", "--openings", "1",
                                           "--match", "fsf-depth1-skill-5", "random")
        self.assertEqual(proc.returncode, 0, proc.stderr)
        self.assertEqual(len(records), 2)
        with open(os.path.join(out, "games-zorvik.pgn")) as f:
            pgn = f.read()
        self.assertEqual(pgn.count('[Variant "zorvik"]'), 2)
        self.assertEqual(pgn.count('[FEN "rbnkbr/pppppp/6/6/PPPPPP/RBNKBR w - - 0 1"]'), 2)
        self.assertNotIn("O-O", pgn)


if __name__ == "__main__":
    unittest.main()
