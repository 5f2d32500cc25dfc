# Shared by the window tests: an X server of their own and a program in a
# window on it. Source it after setting $work (a scratch folder) and
# defining fail(). Sets $xvfb_pid, $app_pid, $window and $app_rc;
# close_window asks a window to close (needs python3); start_window_test
# sets up the usual test, stop_window_test stops what is still running.

xvfb_pid=""
app_pid=""
window=""

# Starts Xvfb with a screen of $1 (e.g. 1280x1024x24); it picks a free
# display number itself and writes it to a file.
start_xvfb() {
    Xvfb -displayfd 3 -screen 0 "$1" -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
    xvfb_pid=$!
    for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
    [ -s "$work/display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
    export DISPLAY=":$(head -n1 "$work/display")"
    unset SDL_VIDEODRIVER
    # Under the address sanitizer: the desktop libraries SDL loads (D-Bus, X)
    # keep a few small allocations to the end; they are not ours.
    export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
}

# Starts PROGRAM [ARGS...] and waits for its window (named as the program).
# With APP_TTY=1 it runs on a terminal (through script) without arguments.
# A program that could not reach the display at all is started once more: a
# fresh X server sometimes refuses a connection right after another client left.
start_window() {
    local program=$1 attempt
    shift
    for attempt in 1 2; do
        if [ "${APP_TTY:-}" = 1 ]; then
            script -qfec "$program 2>$work/err.txt" /dev/null >"$work/out.txt" </dev/null &
        else
            "$program" "$@" >"$work/out.txt" 2>"$work/err.txt" &
        fi
        app_pid=$!
        window=""
        for _ in $(seq 100); do
            window=$(xdotool search --name "^$(basename "$program")\$" 2>/dev/null | head -n1)
            [ -n "$window" ] && break
            kill -0 "$app_pid" 2>/dev/null || break
            sleep 0.1
        done
        [ -n "$window" ] && break
        wait "$app_pid" 2>/dev/null
        app_pid=""
        sleep 0.5
    done
    [ -n "$window" ] || fail "no window appeared; stderr: $(cat "$work/err.txt")"
    sleep 0.5
}

# Waits up to $1 seconds for the program to end; its exit code in $app_rc.
wait_window_app() {
    for _ in $(seq "$(( $1 * 10 ))"); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
    if kill -0 "$app_pid" 2>/dev/null; then
        fail "the program did not end; stderr: $(cat "$work/err.txt")"
        kill -KILL "$app_pid"  # for a fail() that goes on
    fi
    wait "$app_pid"
    app_rc=$?
    app_pid=""
}

# Waits until the window shows the picture $1 (640x480, e.g. a headless
# run's shot after the same keys) at its scale, for at most $2 seconds (a
# program that hangs); the keys may take as long as the machine needs.
# Needs ImageMagick's import, convert and compare.
wait_picture() {
    local expected=$1 seconds=$2
    for _ in $(seq "$(( seconds * 10 ))"); do
        if import -window "$window" "$work/now.png" 2>/dev/null &&
            convert "$work/now.png" -sample '640x480!' "$work/now-1x.png" 2>/dev/null &&
            [ "$(compare -metric AE "$work/now-1x.png" "$expected" null: 2>&1)" = 0 ]; then
            return 0
        fi
        sleep 0.1
    done
    fail "the window did not show $(basename "$expected") within $seconds s"
    return 1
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

# The usual start of a window test: Xvfb with a large screen, no sound
# device, and at exit everything stopped and $work removed.
start_window_test() {
    trap 'stop_window_test; rm -rf "$work"' EXIT
    start_xvfb 1600x1200x24
    export SDL_AUDIODRIVER=dummy
}

stop_window_test() {
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
}
