#!/bin/bash
# What CI needs to run every test: each test script names the tools it needs
# on a "# tools:" line, each of them belongs to a package that
# scripts/install-deps.sh installs (or to one of that package's dependencies,
# or to an essential package), and no ctest test can end as anything but
# passed or failed: none has a return code or an output pattern that would
# report it skipped, none is disabled, and every GoogleTest case fails when
# its output says it was skipped (tests/support/gtest_cases.cmake lists the
# cases; tests/support/no_skip.h turns GTEST_SKIP into a failure).
# tools: python3
set -u
build=${1:?usage: ci_ready.sh BUILD_DIR}
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
failed=0
fail() { echo "FAIL: $*"; failed=1; }

mapfile -t listed < <("$root/scripts/install-deps.sh" --list test)
[ ${#listed[@]} -gt 0 ] || { echo "FAIL: install-deps.sh lists no packages"; exit 1; }
# The listed packages and everything they depend on, as installed here.
closure=$(apt-cache depends --recurse --installed --no-recommends --no-suggests --no-conflicts \
    --no-breaks --no-replaces --no-enhances "${listed[@]}" 2>/dev/null | grep -v '^ ' | sed 's/:.*//' | sort -u)

for script in "$here"/*.sh; do
    grep -q '^# tools:' "$script" || fail "$(basename "$script") does not say which tools it needs (# tools: ...)"
    tools=$(sed -n 's/^# tools: *//p' "$script")
    for tool in $tools; do
        paths=$(type -ap "$tool")
        [ -n "$paths" ] || { fail "$(basename "$script") needs $tool, which is not installed"; continue; }
        found=""
        for path in $paths; do
            real=$(readlink -f "$path")
            # usrmerge: dpkg may know the file under /bin or /usr/bin
            for candidate in "$real" "${real#/usr}" "/usr$real"; do
                pkg=$(dpkg-query -S "$candidate" 2>/dev/null | head -n1 | sed 's/[:,].*//')
                [ -n "$pkg" ] && break
            done
            [ -n "$pkg" ] || continue
            # Essential packages are on every Debian machine.
            if grep -qx "$pkg" <<<"$closure" || [ "$(dpkg-query -W -f='${Essential}' "$pkg" 2>/dev/null)" = yes ]; then
                found=$pkg
                break
            fi
        done
        [ -n "$found" ] || fail "$(basename "$script") needs $tool (${paths//$'\n'/ }), from no package that install-deps.sh installs"
    done
done

ctest --test-dir "$build" --show-only=json-v1 >"$build/ci_ready_tests.json" 2>/dev/null ||
    fail "ctest cannot list the tests"
python3 - "$build/ci_ready_tests.json" <<'PY' || failed=1
import json, sys
tests = json.load(open(sys.argv[1]))["tests"]
skipped_line = ["\\[  SKIPPED \\]"]
bad = []
for t in tests:
    props = {p["name"]: p["value"] for p in t.get("properties", [])}
    for name in ("SKIP_RETURN_CODE", "SKIP_REGULAR_EXPRESSION"):
        if name in props:
            bad.append(f"{t['name']}: {name} {props[name]}")
    if props.get("DISABLED"):
        bad.append(f"{t['name']}: DISABLED")
    if not t["name"].startswith("script_") and props.get("FAIL_REGULAR_EXPRESSION") != skipped_line:
        bad.append(f"{t['name']}: a GoogleTest case that does not fail when skipped")
for b in bad:
    print("FAIL: a test could end neither passed nor failed:", b)
if not tests:
    print("FAIL: no tests listed")
sys.exit(1 if bad or not tests else 0)
PY
[ $failed = 0 ] && echo "ok: ${#listed[@]} packages cover every test tool; every test passes or fails"
exit $failed
