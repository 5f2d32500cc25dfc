#!/bin/bash
# A tree built only as play.sh builds it (the default preset, one program)
# installs all the same: cmake --install builds what it installs first. A
# fresh tree with only kivo built is installed and checked as the full tree
# is (install_tree.sh). It is built without optimisation, to be quick: which
# targets are built is what counts here.
# tools: cmake
set -u
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
tree="$tmp/build"
# What install's own build does runs on four cores, as the tests do.
export CMAKE_BUILD_PARALLEL_LEVEL=4
(cd "$root" && cmake --preset default -B "$tree" -DKIVO_TESTS=OFF -DCMAKE_BUILD_TYPE=Debug) >"$tmp/log" 2>&1 &&
    cmake --build "$tree" --target kivo >>"$tmp/log" 2>&1 ||
    { echo "FAIL: building kivo as play.sh does: $(tail -5 "$tmp/log")"; exit 1; }
[ -x "$tree/programs/kivo/kivo" ] && [ ! -e "$tree/programs/kivopos/kivopos" ] &&
    [ ! -e "$tree/packaging/doc/changelog.gz" ] ||
    { echo "FAIL: the tree has more than play.sh builds"; exit 1; }
bash "$here/install_tree.sh" "$tree"
