#!/bin/bash
# The text console's last screen is left on standard output when that is a
# terminal, as a text-mode program leaves it; into a file or a pipe nothing
# is written. Headless KIVO to its farewell, and a run whose script runs out
# at a text question.
# tools: script tr grep head tail
set -u
build=${1:?usage: console_at_exit.sh BUILD_DIR}
kivo="$build/programs/kivo/kivo"
command -v script >/dev/null || { echo "FAIL: script is not installed"; exit 1; }
[ -x "$kivo" ] || { echo "FAIL: no $kivo"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

farewell='{enter}2n1n{esc}nn{wait 1}{enter}'
"$kivo" --headless --keys "$farewell" >"$work/file.txt"
rc=$?
[ "$rc" = 0 ] || fail "exit code $rc to the farewell, want 0"
[ ! -s "$work/file.txt" ] || fail "written into a file: $(head -n2 "$work/file.txt")"

# On a terminal (script runs the program on one; its lines end in CR LF).
script -qec "$kivo --headless --keys '$farewell'" /dev/null | tr -d '\r' >"$work/tty.txt"
rc=${PIPESTATUS[0]}
[ "$rc" = 0 ] || fail "exit code $rc on a terminal, want 0"
[ "$(head -n1 "$work/tty.txt")" = "$(printf '%34sFEEDBACK' '')" ] || fail "first line: $(head -n1 "$work/tty.txt")"
grep -q '^  If you want to give me any feedback' "$work/tty.txt" || fail "no feedback line: $(cat "$work/tty.txt")"
grep -q ' $' "$work/tty.txt" && fail "trailing blanks kept"
[ -n "$(tail -n1 "$work/tty.txt")" ] || fail "blank rows after the last text"

script -qec "$kivo --headless --keys '{enter}2'" /dev/null | tr -d '\r' >"$work/question.txt"
rc=${PIPESTATUS[0]}
[ "$rc" = 3 ] || fail "exit code $rc when the keys run out, want 3"
[ "$(tail -n1 "$work/question.txt")" = "Do you want sound? (Y/N) >" ] || fail "last line: $(tail -n1 "$work/question.txt")"
echo "ok: the last screen on a terminal, nothing into a file"
