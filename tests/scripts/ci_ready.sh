#!/bin/bash
# What CI needs to run every test: each test script names the tools it needs
# on a "# tools:" line, each of them belongs to a package that
# scripts/install-deps.sh installs (or to one of that package's dependencies,
# or to an essential package), and no ctest test can end as anything but
# passed or failed: no test carries a skip return code or is disabled, and
# the only output pattern that would skip one is GoogleTest's, which cannot
# appear because every test source turns GTEST_SKIP into a failure
# (tests/support/no_skip.h, included ahead of each).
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
gtest_pattern = ["\\[  SKIPPED \\]"]
bad = []
for t in tests:
    for p in t.get("properties", []):
        name, value = p["name"], p["value"]
        if name == "SKIP_RETURN_CODE" or (name == "DISABLED" and value) or \
           (name == "SKIP_REGULAR_EXPRESSION" and value != gtest_pattern):
            bad.append(f"{t['name']}: {name} {value}")
for b in bad:
    print("FAIL: a test could end neither passed nor failed:", b)
if not tests:
    print("FAIL: no tests listed")
sys.exit(1 if bad or not tests else 0)
PY
[ $failed = 0 ] && echo "ok: ${#listed[@]} packages cover every test tool; every test passes or fails"
exit $failed
