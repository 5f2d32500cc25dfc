#!/bin/bash
# cmake --install into a temporary DESTDIR: exactly the four programs, their
# desktop entries, icons and manual pages, and the licence. Each installed
# program answers --version with its name, the project's version and the
# version its intro shows, without a display; each desktop entry is valid and starts the installed program;
# each icon has its size and shows more than a flat square; `man PROGRAM`
# finds the page, which renders without warnings and whose example runs.
# tools: cmake desktop-file-validate man identify
set -u
build=${1:?usage: install_tree.sh BUILD_DIR}
root=$(cd "$(dirname "$0")/../.." && pwd)
dest=$(mktemp -d)
trap 'rm -rf "$dest"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }

DESTDIR="$dest/root" cmake --install "$build" >"$dest/install.log" 2>&1 ||
    { echo "FAIL: cmake --install: $(cat "$dest/install.log")"; exit 1; }
cache() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
prefix=$(cache CMAKE_INSTALL_PREFIX)
games=$(cache KIVO_GAMES_DIR)
version=$(sed -n 's/^project([^)]* VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
[ -n "$prefix" ] && [ -n "$games" ] && [ -n "$version" ] || { echo "FAIL: no prefix, games folder or version"; exit 1; }
top="$dest/root$prefix"
programs="kivo kivopos talmiro zorvik"
sizes="48 64 128 256"

# Exactly these files, nothing else (no tools, tests or libraries).
want=$(for p in $programs; do
    echo "$games/$p"
    echo "share/applications/$p.desktop"
    echo "share/man/man6/$p.6.gz"
    for s in $sizes; do echo "share/icons/hicolor/${s}x$s/apps/$p.png"; done
done; echo share/doc/kivo/copyright; echo share/doc/kivo/changelog.gz)
got=$(cd "$top" && find . -type f -o -type l | sed 's|^\./||' | sort)
[ "$got" = "$(sort <<<"$want")" ] ||
    fail "installed files differ: $(diff <(sort <<<"$want") <(echo "$got") | grep '^[<>]' | tr '\n' ' ')"

grep -q "^MIT License" "$top/share/doc/kivo/copyright" &&
    grep -q "^Copyright (c) 2026 The KIVO team$" "$top/share/doc/kivo/copyright" ||
    fail "the copyright file is not the MIT licence of the KIVO team"

for p in $programs; do
    bin="$top/$games/$p"
    [ -x "$bin" ] || { fail "$p is not installed as a program"; continue; }
    for args in "--version" "--headless --version"; do
        out=$(env -u DISPLAY -u WAYLAND_DISPLAY "$bin" $args 2>&1)
        rc=$?
        want="$p $version (${p^^} version [0-9].[0-9])"
        # shellcheck disable=SC2053  # the version its intro shows is a pattern
        [ $rc = 0 ] && [[ $out == $want ]] || fail "$p $args: exit $rc, \"$out\", want \"$want\""
    done

    desktop="$top/share/applications/$p.desktop"
    msg=$(desktop-file-validate "$desktop" 2>&1) && [ -z "$msg" ] || fail "$p.desktop: $msg"
    grep -qx "Exec=$prefix/$games/$p" "$desktop" || fail "$p.desktop does not start $prefix/$games/$p"
    grep -qx "Icon=$p" "$desktop" || fail "$p.desktop does not name the icon $p"

    for s in $sizes; do
        icon="$top/share/icons/hicolor/${s}x$s/apps/$p.png"
        info=$(identify -format '%m %w %h %k' "$icon" 2>&1)
        read -r format w h colours <<<"$info"
        [ "$format $w $h" = "PNG $s $s" ] || { fail "$p icon ${s}x$s: $info"; continue; }
        [ "$colours" -ge 3 ] || fail "$p icon ${s}x$s has only $colours colours"
    done

    page=$(MANPATH="$top/share/man" man -w "$p" 2>&1)
    [ "$page" = "$top/share/man/man6/$p.6.gz" ] || { fail "man -w $p: $page"; continue; }
    text=$(MANWIDTH=200 man --warnings -l "$page" 2>"$dest/man.err")
    [ -s "$dest/man.err" ] && fail "man $p warns: $(cat "$dest/man.err")"
    for heading in NAME SYNOPSIS KEYS OPTIONS "EXIT STATUS"; do
        grep -q "^$heading" <<<"$text" || fail "man $p has no $heading"
    done
    for option in --headless --keys --seed --clock --screenshot --version --engine; do
        grep -q -- "$option" <<<"$text" || fail "man $p does not name $option"
    done
    # The example runs as written and leaves its picture.
    example=$(grep -m1 "^ *$p --headless --keys '" <<<"$text" | sed "s|^ *$p |\"\$bin\" |")
    [ -n "$example" ] || { fail "man $p has no example"; continue; }
    (cd "$dest" && rm -f end.png && eval "$example" >/dev/null 2>&1; echo $? >rc)
    [ "$(cat "$dest/rc")" = 3 ] && [ -s "$dest/end.png" ] ||
        fail "man $p: the example ended with $(cat "$dest/rc") (want 3, the script run out) or left no end.png"
done
[ $failed = 0 ] && echo "ok: $(wc -l <<<"$got") files installed under $prefix; --version, desktop entries, icons, manual pages"
exit $failed
