#!/usr/bin/env python3
"""Writes the seed corpus of fuzz/seeds.tsv into OUT/<harness>/<name>."""
import os
import re
import sys

NAMED = {"enter": b"\r", "esc": b"\x1b", "bs": b"\b", "up": b"\0H", "down": b"\0P",
         "left": b"\0K", "right": b"\0M", "ahead": b"\xfe"}


def square(text):
    return ord(text[0]) - ord("a") + 1, int(text[1])


def walk(cursor, target):
    (f, r), (tf, tr) = cursor, target
    out = b""
    out += (b"\0M" if tf > f else b"\0K") * abs(tf - f)
    out += (b"\0H" if tr > r else b"\0P") * abs(tr - r)
    return out


def keys(text):
    out, cursor, i = b"", (4, 2), 0
    while i < len(text):
        if text.startswith("{{", i):
            out, i = out + b"{", i + 2
            continue
        if text[i] != "{":
            out, i = out + text[i].encode("latin-1"), i + 1
            continue
        end = text.index("}", i)
        name, _, arg = text[i + 1:end].partition(" ")
        i = end + 1
        if name in NAMED:
            out += NAMED[name]
        elif name == "pause":
            out += b"\xff" + bytes([int(arg)])
        elif name == "cursor":
            cursor = square(arg)
        elif name == "move":
            a, b = square(arg[:2]), square(arg[2:])
            out += walk(cursor, a) + b"\r" + walk(a, b) + b"\r"
            cursor = b
        else:
            raise SystemExit(f"seeds.py: unknown name {{{name}}}")
    return out


def main():
    table, outdir = sys.argv[1], sys.argv[2]
    for line in open(table, encoding="utf-8"):
        line = line.rstrip("\n")
        if not line or line.startswith("#"):
            continue
        harness, name, text = line.split("\t")
        os.makedirs(os.path.join(outdir, harness), exist_ok=True)
        if harness in ("key_script", "options"):
            data = text.replace("\\0", "\0").encode("latin-1")
        elif harness in ("engine", "replay_file", "fen"):
            # the text with \n for a line end (the engine's: the program's
            # number, then its input)
            data = text.replace("\\n", "\n").replace("\\0", "\0").encode("latin-1")
        else:
            data = keys(text)
        with open(os.path.join(outdir, harness, name), "wb") as f:
            f.write(data)


main()
