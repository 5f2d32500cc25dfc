#!/usr/bin/env bash
# Installs what is missing, builds and runs every test: the optimised build,
# then the same suite under the address and undefined-behaviour sanitizers,
# then the replay signature across the builds, the pages, a short soak and
# half a minute of each fuzz harness.
# Every stage runs whatever the stages before it did (a failing page test
# still leaves the soak and the fuzz runs to run); the first stage that fails
# gives the exit code, and the last lines say how each stage ended.
set -uo pipefail
cd "$(dirname "$0")/.."
jobs="$(nproc)"

status=0
results=()
# stage NAME COMMAND...: runs the command in a subshell that stops at its
# first failing step.
stage() {
  local name=$1
  shift
  echo "=== $name ==="
  (set -e; "$@")
  local rc=$?
  if [ $rc -eq 0 ]; then
    results+=("ok      $name")
  else
    results+=("FAILED  $name (exit code $rc)")
    [ $status -ne 0 ] || status=$rc
  fi
}

preset_tests() {
  cmake --preset "$1" >/dev/null
  cmake --build --preset "$1" -j"$jobs"
  ctest --preset "$1" -j"$jobs"
}
# The same outputs from the optimised, debug and sanitizer builds (the debug
# build needs only the programs).
replay_signature() {
  cmake --preset debug >/dev/null
  cmake --build --preset debug -j"$jobs" --target kivo kivopos talmiro zorvik
  tests/replay/signature.sh build/default build/debug build/asan
}
# The web build, then headless Chromium against the native build. A stale
# pattern in the list of functions kept out of ASYNCIFY's instrumentation
# (one that matches nothing after a rename or a split) fails the build: what
# it meant to name would run instrumented, slower.
pages() {
  cmake --preset web >/dev/null
  cmake --build --preset web -j"$jobs" 2>&1 | awk '{ print } /removelist contained a non-matching pattern/ { stale = 1 }
    END { if (stale) { print "web: a pattern of platform/hosts/web/no_unwind*.json matches no function"; exit 1 } }'
  cd tests/web
  npm ci --no-audit --no-fund
  npm test
}

stage "dependencies" ./scripts/install-deps.sh test
stage "default" preset_tests default
stage "asan" preset_tests asan
stage "replay signature" replay_signature
stage "web" pages
# A short soak under the sanitizers, then every libFuzzer harness for 30 s.
stage "soak" ./scripts/soak.sh -n 3 -l 1
stage "fuzz" ./scripts/fuzz.sh all 30

echo "=== summary ==="
printf '%s\n' "${results[@]}"
exit $status
