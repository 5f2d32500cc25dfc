#!/bin/bash
# The set-up scripts: play.sh answers a wrong name or --help with a usage line
# naming the four programs (before installing or building anything), and
# install-deps.sh asks apt for only the missing packages of the list it was
# given, never upgrading what is there. apt-get, dpkg-query and id are
# stand-ins on PATH here that record what they were asked.
# tools: grep
set -u
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }

# play.sh
for args in "foo" "--help" "-h"; do
    out=$("$root/scripts/play.sh" $args 2>&1)
    rc=$?
    want=2
    [ "$args" = foo ] || want=0
    [ $rc = $want ] || fail "play.sh $args: exit code $rc, want $want"
    for prog in kivo kivopos talmiro zorvik; do
        grep -q "usage:.*\b$prog\b" <<<"$out" || fail "play.sh $args: the usage line does not name $prog: $out"
    done
done

# install-deps.sh with stand-ins: every package counts as missing except
# cmake, and the caller is root.
mkdir "$work/bin"
cat >"$work/bin/apt-get" <<'SH'
#!/bin/sh
echo "apt-get $*" >>"$LOG"
SH
cat >"$work/bin/dpkg-query" <<'SH'
#!/bin/sh
for a; do last=$a; done
[ "$last" = cmake ] && { printf 'install ok installed'; exit 0; }
exit 1
SH
printf '#!/bin/sh\necho 0\n' >"$work/bin/id"
# The tests' npm packages are not this test's business: npm does nothing.
printf '#!/bin/sh\nexit 0\n' >"$work/bin/npm"
chmod +x "$work/bin/"*
for list in play test; do
    : >"$work/log"
    PATH="$work/bin:$PATH" LOG="$work/log" "$root/scripts/install-deps.sh" $list >/dev/null ||
        fail "install-deps.sh $list failed"
    install=$(grep 'apt-get install' "$work/log")
    wanted=$("$root/scripts/install-deps.sh" --list $list | grep -vx cmake | tr '\n' ' ')
    [ "$install" = "apt-get install -y --no-upgrade ${wanted% }" ] ||
        fail "install-deps.sh $list ran \"$install\", want the missing packages with --no-upgrade: $wanted"
done
play=$("$root/scripts/install-deps.sh" --list play)
for p in libgtest-dev xvfb xdotool imagemagick; do
    grep -qx "$p" <<<"$play" && fail "playing does not need $p"
done
grep -qx libsdl2-dev <<<"$play" || fail "playing needs libsdl2-dev"
# Nothing missing: apt is not called at all.
: >"$work/log"
printf '#!/bin/sh\nprintf "install ok installed"\n' >"$work/bin/dpkg-query"
PATH="$work/bin:$PATH" LOG="$work/log" "$root/scripts/install-deps.sh" test >/dev/null
[ -s "$work/log" ] && fail "apt was called with nothing missing: $(cat "$work/log")"
[ $failed = 0 ] && echo "ok: play.sh usage; install-deps.sh installs only what is missing, --no-upgrade"
exit $failed
