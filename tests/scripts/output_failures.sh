#!/bin/bash
# Every output kind against every way its file can fail: a full disk (a
# small tmpfs, filled up, holding the old file), /dev/full (a node of its
# own, so that a program that removes it cannot harm the machine's), a
# character device, a FIFO, a read-only folder (a read-only tmpfs), the same path as
# an input (the key file) and a signal while the run writes pictures. In
# every case the exit code and the message name the output, and no path is
# deleted or left half-written: the old file stays as it was or the new one
# is whole, a device stays a device, and no temporary file is left behind.
# Mounting needs root (CI runs as root): without it the test fails.
# tools: mount umount mountpoint mknod mkfifo identify timeout
set -u
build=${1:?usage: output_failures.sh BUILD_DIR}
kivo="$build/programs/kivo/kivo"
kivopos="$build/programs/kivopos/kivopos"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
for tool in mount umount mountpoint mknod mkfifo identify timeout; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed"; exit 1; }
done
[ -x "$kivo" ] && [ -x "$kivopos" ] || { echo "FAIL: no programs in $build"; exit 1; }

work=$(mktemp -d)
reader=""
cleanup() {
    [ -n "$reader" ] && kill "$reader" 2>/dev/null
    for m in full ro; do mountpoint -q "$work/$m" && umount "$work/$m"; done
    rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/full" "$work/ro" "$work/sig" "$work/shots"
mount -t tmpfs -o size=256k tmpfs "$work/full" || { echo "FAIL: cannot mount a tmpfs (the test runs as root)"; exit 1; }
mount -t tmpfs -o size=64k tmpfs "$work/ro" || { echo "FAIL: cannot mount a tmpfs"; exit 1; }
echo "old contents" >"$work/ro/old.out"
mount -o remount,ro "$work/ro" || { echo "FAIL: cannot make a tmpfs read-only"; exit 1; }
mknod "$work/chardev" c 1 3  # what /dev/null is
mknod "$work/devfull" c 1 7  # what /dev/full is
devfull=$work/devfull
mkfifo "$work/fifo"

# A two-player game (1. e4, ESC), no other game, the farewell: exit 0 with
# a game, two state lines, the end tune and a screen.
keys='{enter}2y1n{right}{enter}{up}{up}{enter}{esc}nn{enter}'
printf '%s' "$keys" >"$work/keys.txt"

# The old file: a whole page of the tmpfs, so that a byte more needs a page.
yes "old contents" | head -c 4096 >"$work/old.ref"
# Fills the small disk to its last byte, keeping an old file there.
fill_disk() {
    rm -f "$work/full"/* "$work/full"/.[!.]* 2>/dev/null
    cp "$work/old.ref" "$work/full/old.out"
    dd if=/dev/zero of="$work/full/filler" bs=4k 2>/dev/null
    dd if=/dev/zero of="$work/full/filler2" bs=1 2>/dev/null
}

# Runs the program with the output KIND going to TARGET; sets rc and err.
run_output() {
    local kind=$1 target=$2 keyfile=$work/keys.txt
    shift 2
    local args=(--headless --seed 3 --keys-file "$keyfile")
    case $kind in
        screenshot) args+=(--screenshot "$target") ;;
        shot)
            # the picture's key file (itself the target of the same-path case)
            printf '{shot %s}%s' "$target" "$keys" >"$work/shot-keys.txt"
            args=(--headless --seed 3 --keys-file "$work/shot-keys.txt")
            ;;
        state | transcript | tones | pgn) args+=("--$kind" "$target") ;;
    esac
    if [ "$kind" = stdout ]; then
        timeout 60 "$kivopos" --headless --fen '8/2K2Q2/8/k7/8/8/8/8 w - - 0 1' --fen-level 4 --keys '{enter}nyn' \
            "$@" >"$target" 2>"$work/err.txt"
    else
        timeout 60 "$kivo" "${args[@]}" "$@" >/dev/null 2>"$work/err.txt"
    fi
    rc=$?
    err=$(cat "$work/err.txt")
}

is_picture() { [ "$1" = screenshot ] || [ "$1" = shot ]; }
# No temporary file (".NAME.XXXXXX") beside the targets.
no_leftovers() {
    local left
    left=$(ls -A "$@" 2>/dev/null | grep -E '^\..+\.[A-Za-z0-9]{6}$')
    [ -z "$left" ] || fail "$kind/$case: temporary files left: $left"
}
expect() {  # RC MESSAGE-PART
    [ "$rc" = "$1" ] || fail "$kind/$case: exit $rc, want $1 (stderr: $err)"
    [ -z "$2" ] || grep -qF -- "$2" <<<"$err" || fail "$kind/$case: the message does not say \"$2\": $err"
}

kinds=(screenshot shot state transcript tones pgn stdout)
for kind in "${kinds[@]}"; do
    # 1. A full disk: the old file stays, exit 5, the message names it.
    case=full-disk
    fill_disk
    target=$work/full/old.out
    [ "$kind" = stdout ] && target=$work/full/new.out
    run_output "$kind" "$target"
    if [ "$kind" = stdout ]; then expect 5 "kivopos: cannot write standard output"
    else expect 5 "kivo: cannot write $target: No space left on device"; fi
    [ "$kind" = stdout ] || cmp -s "$target" "$work/old.ref" || fail "$kind/$case: the old file changed"
    no_leftovers "$work/full"

    # 2. /dev/full: a picture is refused up front; the rest fails as it goes.
    case=dev-full
    run_output "$kind" "$devfull"
    if is_picture "$kind"; then expect 2 "cannot write $devfull: not a regular file"
    elif [ "$kind" = stdout ]; then expect 5 "kivopos: cannot write standard output"
    else expect 5 "kivo: cannot write $devfull: No space left on device"; fi
    [ -c "$devfull" ] || fail "$kind/$case: the device was replaced"

    # 3. A character device: no picture; the rest goes to it, and it stays.
    case=char-device
    run_output "$kind" "$work/chardev"
    if is_picture "$kind"; then expect 2 "cannot write $work/chardev: not a regular file"
    else expect 0 ""; fi
    [ -c "$work/chardev" ] || fail "$kind/$case: the device was replaced"
    no_leftovers "$work"

    # 4. A FIFO with a reader: no picture; the rest goes through it.
    case=fifo
    cat "$work/fifo" >"$work/fifo.out" &
    reader=$!
    run_output "$kind" "$work/fifo"
    if is_picture "$kind"; then
        expect 2 "cannot write $work/fifo: not a regular file"
        kill "$reader" 2>/dev/null
    else
        expect 0 ""
        [ -s "$work/fifo.out" ] || fail "$kind/$case: nothing came through the FIFO"
    fi
    wait "$reader" 2>/dev/null
    reader=""
    [ -p "$work/fifo" ] || fail "$kind/$case: the FIFO was replaced"

    [ "$kind" = stdout ] && continue  # the shell opens standard output itself
    # 5. A read-only folder: refused at the start, the old file as it was.
    case=read-only
    run_output "$kind" "$work/ro/old.out"
    expect 2 "kivo: cannot write $work/ro/old.out: Read-only file system"
    [ "$(cat "$work/ro/old.out")" = "old contents" ] || fail "$kind/$case: the old file changed"

    # 6. The same path as an input: refused, the key file as it was.
    case=same-as-input
    input=$work/keys.txt
    [ "$kind" = shot ] && input=$work/shot-keys.txt
    run_output "$kind" "$input"
    expect 2 "name the same file $input"
    grep -qF "$keys" "$input" || fail "$kind/$case: the key file changed"

    # 7. A signal while the run writes 3,000 pictures of the intro: exit 143,
    # and the output is the old file or a whole new one.
    case=signal
    rm -rf "$work/shots" "$work/sig"
    mkdir -p "$work/shots" "$work/sig"
    echo "old contents" >"$work/sig/old.out"
    target=$work/sig/old.out
    script=""
    for i in $(seq -w 0 2999); do script+="{shot $work/shots/s$i.png}"; done
    [ "$kind" = shot ] && script+="{shot $target}"
    printf '%s%s' "$script" "$keys" >"$work/sig-keys.txt"
    args=(--headless --seed 3 --keys-file "$work/sig-keys.txt")
    [ "$kind" = shot ] || args+=("--$kind" "$target")
    "$kivo" "${args[@]}" >/dev/null 2>"$work/err.txt" &
    pid=$!
    for _ in $(seq 600); do [ -e "$work/shots/s0000.png" ] && break; sleep 0.05; done
    kill -TERM "$pid"
    wait "$pid"
    rc=$?
    err=$(cat "$work/err.txt")
    expect 143 ""
    no_leftovers "$work/sig" "$work/shots"
    [ "$kind" = screenshot ] || contents=$(cat "$target")
    case $kind in
        screenshot) identify "$target" >/dev/null 2>&1 || fail "$kind/$case: the picture is not whole" ;;
        state) grep -q '^{"program":"kivo".*}$' <<<"$contents" || fail "$kind/$case: no whole state line: $contents" ;;
        transcript) grep -q "KIVO" <<<"$contents" || fail "$kind/$case: not the intro's text: $contents" ;;
        tones) [ -z "$contents" ] || fail "$kind/$case: tones at the intro: $contents" ;;
        *) [ "$contents" = "old contents" ] || fail "$kind/$case: the old file changed: $contents" ;;
    esac
    for shot in "$work"/shots/*.png; do
        identify "$shot" >/dev/null 2>&1 || fail "$kind/$case: $shot is not a whole picture"
    done
done
[ "$failures" = 0 ] || { echo "$failures failures"; exit 1; }
echo "ok: ${#kinds[@]} outputs against a full disk, /dev/full, a character device, a FIFO, a read-only" \
     "folder, the same path as an input and a signal: exit codes and messages name them, nothing lost"
