#!/usr/bin/env bash
# The replay signature: runs every case of cases.tsv on each given build
# folder (headless, fixed seeds) and compares the exit codes and the hashes
# of the state lines, transcript, tone log and pictures across the builds.
#   tests/replay/signature.sh build/default build/debug build/asan
# Writes BUILD/replay-signature.txt for each build; exits 1 when two builds
# differ (the differing lines are shown) or a case fails to run.
# tools: sha256sum find xargs diff sort
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
[ $# -ge 1 ] || { echo "usage: $0 BUILD_DIR..." >&2; exit 2; }

signature() {
    local build out name program options keys code
    build="$(cd "$1" && pwd)"
    out="$build/replay"
    rm -rf "$out"
    mkdir -p "$out"
    while IFS=$'\t' read -r name program options keys; do
        [ -z "$name" ] || [ "${name:0:1}" = "#" ] && continue
        mkdir "$out/$name"
        printf '%s' "$keys" >"$out/$name/keys.txt"
        code=0
        # Options are words by design (no quoting inside the table).
        # shellcheck disable=SC2086
        (cd "$out/$name" && "$build/programs/$program/$program" --headless --keys-file keys.txt \
            --state state.json --transcript transcript.txt --tones tones.txt --screenshot screen.png \
            $options >/dev/null 2>stderr.txt) || code=$?
        echo "$name exit $code"
        (cd "$out" && find "$name" -type f ! -name keys.txt | LC_ALL=C sort | xargs sha256sum)
    done <"$here/cases.tsv"
}

status=0
first=""
for build in "$@"; do
    signature "$build" >"$build/replay-signature.txt"
    if [ -z "$first" ]; then
        first="$build"
    elif ! diff "$first/replay-signature.txt" "$build/replay-signature.txt"; then
        echo "replay signature: $build differs from $first" >&2
        status=1
    fi
done
[ $status -eq 0 ] && echo "replay signature: $(grep -c ' exit ' "$first/replay-signature.txt") cases identical on: $*"
exit $status
