# Shared by the window tests: an X server of their own and a program in a
# window on it. Source it after setting $work (a scratch folder) and
# defining fail(). Sets $xvfb_pid, $app_pid, $window and $app_rc;
# stop_window_test stops what is still running.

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
    kill -0 "$app_pid" 2>/dev/null && fail "the program did not end; stderr: $(cat "$work/err.txt")"
    wait "$app_pid"
    app_rc=$?
    app_pid=""
}

stop_window_test() {
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
}
