#!/usr/bin/env bash
# Installs what is missing, builds and runs every test: the optimised build,
# then the same suite under the address and undefined-behaviour sanitizers,
# then the replay signature across the builds, a short soak and half a minute
# of each fuzz harness.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh test
jobs="$(nproc)"
for preset in default asan; do
  echo "=== $preset ==="
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j"$jobs"
  ctest --preset "$preset" -j"$jobs"
done
# The replay signature: the same outputs from the optimised, debug and
# sanitizer builds (the debug build needs only the programs).
echo "=== replay signature ==="
cmake --preset debug >/dev/null
cmake --build --preset debug -j"$jobs" --target kivo kivopos talmiro zorvik
tests/replay/signature.sh build/default build/debug build/asan
# The pages: the web build, then headless Chromium against the native build.
echo "=== web ==="
cmake --preset web >/dev/null
cmake --build --preset web -j"$jobs"
(cd tests/web && npm ci --no-audit --no-fund && npm test)
# A short soak under the sanitizers, then every libFuzzer harness for 30 s.
echo "=== soak ==="
./scripts/soak.sh -n 3 -l 1
echo "=== fuzz ==="
./scripts/fuzz.sh all 30
