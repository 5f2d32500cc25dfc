#!/usr/bin/env python3
"""How soon the engine mode answers isready (UCI) and ping (XBoard, in
analysis) while a search runs: starts PROGRAM --engine at its top level,
starts a search deeper than that level can finish in the time (UCI: go
depth 14; XBoard: analyze from a middle-game position), asks N times a few
milliseconds apart and prints the median and the largest wait for the
answer, whether the search still ran at the last answer, and the load.

    tools/engine_latency.py build/default [--program talmiro] [--count 50]
"""
import argparse
import os
import select
import statistics
import subprocess
import sys
import time


class Engine:
    def __init__(self, path):
        self.p = subprocess.Popen([path, "--engine"], stdin=subprocess.PIPE, stdout=subprocess.PIPE, bufsize=0)
        self.buffer = b""
        self.seen = []

    def send(self, line):
        self.p.stdin.write((line + "\n").encode())

    def expect(self, answer, limit=60.0):
        end = time.monotonic() + limit
        while True:
            while b"\n" in self.buffer:
                line, self.buffer = self.buffer.split(b"\n", 1)
                text = line.decode(errors="replace")
                self.seen.append(text)
                if text.startswith(answer):
                    return time.monotonic()
            left = end - time.monotonic()
            if left <= 0 or not select.select([self.p.stdout], [], [], left)[0]:
                sys.exit(f"no {answer} within {limit} s")
            chunk = os.read(self.p.stdout.fileno(), 65536)
            if not chunk:
                sys.exit(f"the engine ended before {answer}")
            self.buffer += chunk

    def quit(self):
        self.send("quit")
        self.p.wait(10)


def measure(engine, ask, answer, count):
    waits = []
    for i in range(count):
        time.sleep(0.005 + 0.002 * (i % 7))
        sent = time.monotonic()
        engine.send(ask(i))
        waits.append(engine.expect(answer(i)) - sent)
    return waits


def report(what, waits):
    ms = sorted(w * 1000 for w in waits)
    print(f"{what}: {len(ms)} answers, median {statistics.median(ms):.2f} ms, max {ms[-1]:.2f} ms")


MIDDLE_GAME = {
    "kivo": "r1bq1rk1/pp2bppp/2n1pn2/2pp4/3P4/2PBPN2/PP1N1PPP/R1BQ1RK1 w - - 0 8",
    "kivopos": "r1bq1rk1/pp2bppp/2n1pn2/2pp4/3P4/2PBPN2/PP1N1PPP/R1BQ1RK1 w - - 0 8",
    "talmiro": "r1qk1r/pp1ppp/2n1n1/2P3/PP1PPP/RNQK1R w - - 0 5",
    "zorvik": "r1nkbr/pp1ppp/2b3/2P3/PP1PPP/RBNK1R w - - 0 5",
}


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build")
    ap.add_argument("--program", default="talmiro")
    ap.add_argument("--count", type=int, default=50)
    a = ap.parse_args()
    path = os.path.join(a.build, "programs", a.program, a.program)
    print(f"{a.program} at its top level; load {os.getloadavg()[0]:.1f} on {os.cpu_count()} cores")

    e = Engine(path)
    e.send("uci")
    e.expect("uciok")
    e.send("setoption name Level value 9")
    e.send("position startpos")
    e.send("go depth 14")
    time.sleep(0.05)
    report("UCI isready", measure(e, lambda i: "isready", lambda i: "readyok", a.count))
    running = not any(l.startswith("bestmove") for l in e.seen)
    e.send("stop")
    e.expect("bestmove")
    print(f"  the search still ran at the last answer: {'yes' if running else 'no'}")
    e.quit()

    e = Engine(path)
    e.send("xboard")
    e.send("protover 2")
    e.expect("feature done=1")
    e.send("option Level=9")
    e.send("setboard " + MIDDLE_GAME[a.program])
    e.send("analyze")
    time.sleep(0.05)
    report("XBoard ping", measure(e, lambda i: f"ping {i}", lambda i: f"pong {i}", a.count))
    running = not any(l.startswith("9 ") for l in e.seen)
    print(f"  the analysis still ran at the last answer (before its depth 9): {'yes' if running else 'no'}")
    e.send("exit")
    e.quit()


main()
