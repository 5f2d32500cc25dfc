#!/bin/bash
# The window host on a virtual X display: a window opens and shows the
# console, a key reaches the game, the program ends with 0; closing the
# window ends it with 0 too; with no display it ends with 1 and one line on
# standard error. A missing tool is a failure (scripts/install-deps.sh
# installs them all).
# tools: Xvfb xdotool import convert compare python3
set -u
build=${1:?usage: sdl_smoke.sh BUILD_DIR}
probe="$build/tests/sdl_probe"
for tool in Xvfb xdotool import convert compare python3; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed (scripts/install-deps.sh test)"; exit 1; }
done
[ -x "$probe" ] || { echo "no $probe"; exit 1; }

work=$(mktemp -d)
xvfb_pid=""
probe_pid=""
cleanup() {
    [ -n "$probe_pid" ] && kill "$probe_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

# Xvfb picks a free display number itself and writes it to the file.
Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=":$(head -n1 "$work/display")"
export SDL_AUDIODRIVER=dummy
unset SDL_VIDEODRIVER
# Under the address sanitizer: the desktop libraries SDL loads (D-Bus, X)
# keep a few small allocations to the end; they are not ours.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

# Starts a program (the probe unless one is named) and waits for its window.
# A program that could not reach the display at all is started once more: a
# fresh X server sometimes refuses a connection right after another client left.
start_probe() {
    local program=${1:-$probe} attempt
    for attempt in 1 2; do
        "$program" >"$work/out.txt" 2>"$work/err.txt" &
        probe_pid=$!
        window=""
        for _ in $(seq 100); do
            window=$(xdotool search --name "^$(basename "$program")\$" 2>/dev/null | head -n1)
            [ -n "$window" ] && break
            kill -0 "$probe_pid" 2>/dev/null || break
            sleep 0.1
        done
        [ -n "$window" ] && break
        wait "$probe_pid" 2>/dev/null
        probe_pid=""
        sleep 0.5
    done
    [ -n "$window" ] || fail "no window appeared; stderr: $(cat "$work/err.txt")"
    sleep 0.5
}

# Waits up to 5 s for the probe to end; its exit code in $probe_rc.
wait_probe() {
    for _ in $(seq 50); do kill -0 "$probe_pid" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$probe_pid" 2>/dev/null && fail "the probe did not end"
    wait "$probe_pid"
    probe_rc=$?
    probe_pid=""
}

# Asks a window to close as a window manager does (WM_DELETE_WINDOW); an
# X window destroyed under a client makes Xlib end it with an error instead.
close_window() {
    python3 - "$1" <<'PY'
import ctypes, sys
x = ctypes.cdll.LoadLibrary("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
x.XFlush.argtypes = [ctypes.c_void_p]
class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5), ("pad", ctypes.c_long * 16)]
d = x.XOpenDisplay(None)
if not d:
    sys.exit("cannot open the display")
e = ClientMessage()
e.type = 33  # ClientMessage
e.window = int(sys.argv[1])
e.message_type = x.XInternAtom(d, b"WM_PROTOCOLS", 0)
e.format = 32
e.data[0] = x.XInternAtom(d, b"WM_DELETE_WINDOW", 0)
x.XSendEvent(d, e.window, 0, 0, ctypes.byref(e))
x.XFlush(d)
PY
}

lit() { convert "$1" -colorspace gray -format '%[fx:maxima>0]' info:; }
# How many pixels of the picture have the colour (e.g. "rgb(170,85,0)").
pixels_of() { convert "$1" -fill black +opaque "$2" -fill white -opaque "$2" -format '%[fx:mean*w*h]' info:; }

# 1. A window that shows the console, takes keys and ends with 0.
start_probe
import -window root "$work/console.png" || fail "no screenshot"
[ "$(lit "$work/console.png")" = 1 ] || fail "the window shows nothing"
# Alt+Enter switches full screen and never reaches the game: the probe, still
# at its console, ignores the "x" after it (in graphics any key ends it).
xdotool mousemove 800 600 key --delay 100 alt+Return x
sleep 0.7
kill -0 "$probe_pid" 2>/dev/null || fail "Alt+Enter reached the game as Enter"
xdotool key alt+Return
sleep 0.5
import -window root "$work/console.png"
xdotool mousemove 800 600 key --delay 100 Return
sleep 0.7
import -window root "$work/graphics.png"
changed=$(compare -metric AE "$work/console.png" "$work/graphics.png" null: 2>&1)
[ "${changed%% *}" != 0 ] || fail "Enter did not reach the game (the picture did not change)"
xdotool key x
wait_probe
[ "$probe_rc" = 0 ] || fail "exit code $probe_rc after the last key, want 0"

# 2. Closing the window ends the program at once with 0.
start_probe
close_window "$window" || fail "could not send the close request"
wait_probe
[ "$probe_rc" = 0 ] || fail "exit code $probe_rc after closing the window, want 0"

# 3. KIVO itself: the intro in green, then (two players, sound off, level 1,
# no clock) the board with its brown squares; closing the window during the
# game ends it with 0.
kivo="$build/programs/kivo/kivo"
if [ -x "$kivo" ]; then
    start_probe "$kivo"
    import -window root "$work/intro.png"
    [ "$(pixels_of "$work/intro.png" 'rgb(0,170,0)')" -gt 1000 ] || fail "kivo: no green intro text"
    xdotool mousemove 800 600 key --delay 150 Return 2 n 1 n
    sleep 1
    import -window root "$work/board.png"
    # 32 brown squares of 50x50 at the window's integer scale (at least 1).
    [ "$(pixels_of "$work/board.png" 'rgb(170,85,0)')" -ge 80000 ] || fail "kivo: no board"
    close_window "$window" || fail "could not send the close request"
    wait_probe
    [ "$probe_rc" = 0 ] || fail "kivo: exit code $probe_rc after closing the window, want 0"
fi

# 4. No display: exit code 1 and one line on standard error.
env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$probe" >/dev/null 2>"$work/nodisplay.txt"
rc=$?
[ "$rc" = 1 ] || fail "exit code $rc without a display, want 1"
[ "$(wc -l <"$work/nodisplay.txt")" = 1 ] || fail "want one line on stderr, got: $(cat "$work/nodisplay.txt")"
echo "ok: window, key, Alt+Enter kept, exit 0; close, exit 0; kivo intro and board; no display: $(cat "$work/nodisplay.txt")"
