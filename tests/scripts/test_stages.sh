#!/bin/bash
# scripts/test.sh runs every stage whatever the stages before it did, and the
# first failure decides its exit code. Here the commands it runs are
# stand-ins that record their arguments, and fail (with a given code) when
# their command line matches a pattern of the case.
# tools: grep
set -u
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }

tree="$work/tree"
mkdir -p "$tree/scripts" "$tree/tests/replay" "$tree/tests/web" "$work/bin"
cp "$root/scripts/test.sh" "$tree/scripts/"
standin='#!/bin/sh
line="$(basename "$0") $*"
echo "$line" >>"$LOG"
IFS=";"
for rule in $FAILS; do
    case "$line" in "${rule%=*}"*) exit "${rule##*=}" ;; esac
done
exit 0
'
for cmd in "$tree/scripts/install-deps.sh" "$tree/scripts/soak.sh" "$tree/scripts/fuzz.sh" \
           "$tree/tests/replay/signature.sh" "$work/bin/cmake" "$work/bin/ctest" "$work/bin/npm"; do
    printf '%s' "$standin" >"$cmd"
    chmod +x "$cmd"
done

# The commands every run reaches: one of each stage.
reached=("install-deps.sh test" "ctest --preset default" "cmake --build --preset asan" "signature.sh"
         "npm ci" "soak.sh" "fuzz.sh all")
# fails (command=code;...) | expected exit code | commands that must not have run
cases=(
    "|0|"
    "cmake --build --preset asan=7;fuzz.sh=9|7|ctest --preset asan"
    "install-deps.sh=1;npm test=4|1|"
    "npm ci=5|5|npm test"
    "fuzz.sh=9|9|"
)
for c in "${cases[@]}"; do
    IFS='|' read -r fails want skipped <<<"$c"
    : >"$work/log"
    PATH="$work/bin:$PATH" LOG="$work/log" FAILS="$fails" bash "$tree/scripts/test.sh" >"$work/out" 2>&1
    rc=$?
    [ $rc = "$want" ] || fail "failing '$fails': exit code $rc, want $want"
    for cmd in "${reached[@]}"; do
        grep -q "^$cmd" "$work/log" || fail "failing '$fails': '$cmd' did not run"
    done
    if [ -n "$skipped" ] && grep -q "^$skipped" "$work/log"; then
        fail "failing '$fails': '$skipped' ran after its stage had failed"
    fi
done
[ $failed = 0 ] && echo "ok: every stage of test.sh runs and the first failure gives the exit code"
exit $failed
