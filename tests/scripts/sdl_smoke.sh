#!/bin/bash
# The window host on a virtual X display of 1280x1024 with a window
# manager: a window opens and shows the console, a key reaches the game, the
# program ends with 0; closing the window ends it with 0 too. KIVO's window
# fits the desktop with its frame, cannot be made smaller than 640x480, takes
# the keypad's arrows, starts without a word on standard error (no sound
# card here), and keeps its farewell on screen until a key (KIVOPOS, with
# no farewell, ends at its last answer); a window
# destroyed or killed by another program ends it with 0 and no word either.
# With no display it ends with 1 and one line on standard error. A missing
# tool is a failure (scripts/install-deps.sh installs them all). With
# SMOKE_KEEP=DIR the pictures and outputs of a failed run are kept there.
# tools: Xvfb openbox xdotool xwininfo xprop xkill script import convert compare python3
set -u
build=${1:?usage: sdl_smoke.sh BUILD_DIR}
probe="$build/tests/sdl_probe"
kivo="$build/programs/kivo/kivo"
kivopos="$build/programs/kivopos/kivopos"
for tool in Xvfb openbox xdotool xwininfo xprop xkill script import convert compare python3; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed (scripts/install-deps.sh test)"; exit 1; }
done
for program in "$probe" "$kivo" "$kivopos"; do
    [ -x "$program" ] || { echo "FAIL: no $program"; exit 1; }
done

work=$(mktemp -d)
wm_pid=""
. "$(dirname "$0")/lib/window.sh"
cleanup() {
    [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null
    stop_window_test
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; [ -n "${SMOKE_KEEP:-}" ] && cp "$work"/*.png "$work"/*.txt "$SMOKE_KEEP"/; exit 1; }

start_xvfb 1280x1024x24
# No sound card here: the window must start silent without a word.
unset SDL_AUDIODRIVER
# A window manager draws frames and keeps windows at their minimum size.
HOME="$work" openbox >"$work/openbox.log" 2>&1 &
wm_pid=$!
for _ in $(seq 50); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break; sleep 0.1; done

lit() { convert "$1" -colorspace gray -format '%[fx:maxima>0]' info:; }
# How many pixels of the picture have the colour (e.g. "rgb(170,85,0)").
pixels_of() { convert "$1" -fill black +opaque "$2" -fill white -opaque "$2" -format '%[fx:mean*w*h]' info:; }

# 1. A window that shows the console, takes keys and ends with 0.
start_window "$probe"
import -window root "$work/console.png" || fail "no screenshot"
[ "$(lit "$work/console.png")" = 1 ] || fail "the window shows nothing"
# Alt+Enter switches full screen and never reaches the game: the probe, still
# at its console, ignores the "x" after it (in graphics any key ends it).
xdotool mousemove 800 600 key --delay 100 alt+Return x
sleep 0.7
kill -0 "$app_pid" 2>/dev/null || fail "Alt+Enter reached the game as Enter"
xdotool key alt+Return
sleep 0.5
import -window root "$work/console.png"
xdotool mousemove 800 600 key --delay 100 Return
sleep 0.7
import -window root "$work/graphics.png"
changed=$(compare -metric AE "$work/console.png" "$work/graphics.png" null: 2>&1)
[ "${changed%% *}" != 0 ] || fail "Enter did not reach the game (the picture did not change)"
xdotool key x
wait_window_app 5
[ "$app_rc" = 0 ] || fail "exit code $app_rc after the last key, want 0; stderr: $(cat "$work/err.txt")"

# 2. Closing the window ends the program at once with 0.
start_window "$probe"
close_window "$window" || fail "could not send the close request"
wait_window_app 5
[ "$app_rc" = 0 ] || fail "exit code $app_rc after closing the window, want 0; stderr: $(cat "$work/err.txt")"

# 3. KIVO itself, with no sound card and no SDL_AUDIODRIVER: not a word on
# standard error. Its window with the frame fits the 1280x1024 desktop, so
# it is 640x480 (twice that and the frame would not fit), and the window
# manager cannot make it smaller. The intro in green, then (two players,
# sound off, level 1, no clock) the board with its brown squares.
size_of() { xwininfo -id "$1" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}'; }
APP_TTY=1 start_window "$kivo"
for _ in $(seq 30); do [ "$(size_of "$window")" = 640x480 ] && break; sleep 0.1; done
[ "$(size_of "$window")" = 640x480 ] || fail "kivo: a $(size_of "$window") window on a 1280x1024 desktop, want 640x480"
xdotool windowsize "$window" 400 300
sleep 0.5
IFS=x read -r width height <<<"$(size_of "$window")"
[ "$width" -ge 640 ] && [ "$height" -ge 480 ] || fail "kivo: resized to ${width}x$height, below 640x480"
import -window root "$work/intro.png"
[ "$(pixels_of "$work/intro.png" 'rgb(0,170,0)')" -gt 1000 ] || fail "kivo: no green intro text"
# What the board shows, and with the cursor one square up, as a headless
# run of the same keys shows it: the window is waited for until it does.
"$kivo" --headless --keys '{enter}2n1n{shot '"$work/h-board.png"'}{up}{shot '"$work/h-up.png"'}{esc}' >/dev/null 2>&1
[ -s "$work/h-board.png" ] && [ -s "$work/h-up.png" ] || fail "kivo: no headless pictures of the board"
xdotool mousemove 640 512 key --delay 150 Return 2 n 1 n
wait_picture "$work/h-board.png" 60
import -window root "$work/board.png"
# 32 brown squares of 50x50 at the scale of 1, less what the pieces cover.
[ "$(pixels_of "$work/board.png" 'rgb(170,85,0)')" -ge 60000 ] || fail "kivo: no board"
# The keypad's 8 with NumLock off moves the cursor up as the arrow does;
# the arrow down brings it back.
xdotool key KP_Up
wait_picture "$work/h-up.png" 30
import -window root "$work/keypad.png"
xdotool key Down
wait_picture "$work/h-board.png" 30
import -window root "$work/back.png"
moved=$(compare -metric AE "$work/board.png" "$work/keypad.png" null: 2>&1)
[ "${moved%% *}" != 0 ] || fail "kivo: the keypad's up arrow did not move the cursor"
back=$(compare -metric AE "$work/board.png" "$work/back.png" null: 2>&1)
[ "${back%% *}" = 0 ] || fail "kivo: the cursor did not come back with the arrow down ($back pixels differ)"
# ESC ends the game; no more games, no new settings; Enter cuts the closing
# scene short. The farewell stays on screen until a key.
xdotool key --delay 300 Escape n n
sleep 1
xdotool key Return
sleep 1.5
kill -0 "$app_pid" 2>/dev/null || fail "kivo: the farewell was not kept on screen"
import -window root "$work/farewell.png"
[ "$(pixels_of "$work/farewell.png" 'rgb(170,170,170)')" -gt 1000 ] || fail "kivo: no farewell text in the window"
xdotool key space
wait_window_app 5
[ "$app_rc" = 0 ] || fail "kivo: exit code $app_rc after the farewell, want 0; stderr: $(cat "$work/err.txt")"
[ ! -s "$work/err.txt" ] || fail "kivo: standard error not empty: $(head -n3 "$work/err.txt")"
grep -q FEEDBACK "$work/out.txt" || fail "kivo: the farewell was not left on the terminal"

# 3b. KIVOPOS has no farewell: its last N ends it at once, with no key more.
# Bare kings, two players, sound off, level 1, no clock; ESC ends the game,
# a cool game, Enter cuts the closing scene short, no other setting.
start_window "$kivopos"
xdotool mousemove 640 512 key --delay 150 Return e 1 0 0 0 0 0 e 8 0 0 0 0 0 y 2 n 1 n
sleep 1
xdotool key --delay 300 Escape y
sleep 1
xdotool key Return
sleep 1
kill -0 "$app_pid" 2>/dev/null || fail "kivopos: ended before its last question"
xdotool key n
wait_window_app 5
[ "$app_rc" = 0 ] || fail "kivopos: exit code $app_rc after its last N, want 0; stderr: $(cat "$work/err.txt")"

# 4. Closing the window during the game ends it with 0; so does a window
# destroyed by another program (during the game) or whose client is killed
# (at the intro), with nothing on standard error either.
for how in close destroy kill; do
    start_window "$kivo"
    if [ "$how" = kill ]; then
        xkill -id "$window" >/dev/null
    else
        xdotool mousemove 640 512 key --delay 150 Return 2 n 1 n
        sleep 0.5
        if [ "$how" = close ]; then
            close_window "$window" || fail "could not send the close request"
        else
            xdotool windowclose "$window"
        fi
    fi
    wait_window_app 5
    [ "$app_rc" = 0 ] || fail "kivo: exit code $app_rc after the window was taken ($how), want 0"
    [ ! -s "$work/err.txt" ] || fail "kivo: standard error after the window was taken ($how): $(head -n3 "$work/err.txt")"
done

# 5. No display: exit code 1 and one line on standard error.
env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$probe" >/dev/null 2>"$work/nodisplay.txt"
rc=$?
[ "$rc" = 1 ] || fail "exit code $rc without a display, want 1"
[ "$(wc -l <"$work/nodisplay.txt")" = 1 ] || fail "want one line on stderr, got: $(cat "$work/nodisplay.txt")"
echo "ok: window, key, Alt+Enter kept, exit 0; close, exit 0; kivo: fits, minimum size, keypad, farewell kept," \
    "quiet; kivopos ends at its last answer; closed, destroyed or killed window, exit 0; no display: $(cat "$work/nodisplay.txt")"
