#!/usr/bin/env bash
# The program as a user meets it: on its own X server with a window manager, driven by real key
# events, the result taken through the clipboard.
# Usage: e2e.sh <cylmass executable> <folder for the screenshot>
set -euo pipefail
exe=$1
out=$2
mkdir -p "$out"
test_name=e2e
. "$(dirname "$0")/../lib/x-session.sh"
start_x_session

"$exe" >"$work/app.log" 2>&1 &
app=$!
pids+=($app)
window=$(find_window --class cylmass) || fail "no window"
wait_active "$window" || fail "the window did not get the focus"

# The caption is empty; the window class carries the title; the frame's corner is at (47, 358).
caption_empty() {
  xprop -id "$window" WM_NAME | grep -qx 'WM_NAME(STRING) = ""\|WM_NAME(STRING) = ' &&
    xprop -id "$window" _NET_WM_NAME | grep -qx '_NET_WM_NAME(UTF8_STRING) = ""\|_NET_WM_NAME(UTF8_STRING) = '
}
caption_empty || { xprop -id "$window" WM_NAME _NET_WM_NAME >&2; fail "caption not empty"; }
xprop -id "$window" WM_CLASS | grep -q '"cylmass", "cylmass"' || fail "window class"
xprop -id "$window" _NET_WM_ICON | grep -q 'Icon (32 x 32)' || fail "no 32 x 32 icon"
for _ in $(seq 50); do xprop -id "$window" _NET_FRAME_EXTENTS | grep -q = && break; sleep 0.1; done
read -r left _ top _ < <(xprop -id "$window" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,/ /g')
info=$(xwininfo -id "$window")
X=$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$info")
Y=$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$info")
WIDTH=$(sed -n 's/^ *Width: *//p' <<<"$info")
HEIGHT=$(sed -n 's/^ *Height: *//p' <<<"$info")
[ "$((X - left))" -eq 47 ] && [ "$((Y - top))" -eq 358 ] || fail "frame at $((X - left)),$((Y - top))"
[ "$WIDTH" -eq 769 ] && [ "$HEIGHT" -eq 293 ] || fail "client area ${WIDTH}x${HEIGHT}"

keys() { xdotool key --delay 40 "$@"; }
typed() { xdotool type --delay 40 "$1"; }
enter_values() {
  typed "$1"; keys Tab; typed 2; keys Tab; typed 7800; keys Tab; typed 0.01; keys Tab Tab; typed 1
  keys Return
}
result_via_clipboard() {
  # Into the result field: AutoSelect selects it all; copy as a user would.
  keys shift+Tab ctrl+c
  for _ in $(seq 50); do
    timeout 5 xclip -o -selection clipboard 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}

# The focus starts on OK: three Tabs reach the N field.
keys Tab Tab Tab
enter_values 3
got=$(result_via_clipboard) || fail "clipboard empty"
[ "$got" = "4078.77524316745" ] || fail "result '$got'"
import -window root "$out/cylmass.png"

# Alt+R empties the fields and focuses N; an invalid N shows a box captioned with the title.
keys alt+r
typed abc
keys Return
box=$(find_window --name '^cylmass$') || fail "no box"
wait_active "$box" || fail "the box did not get the focus"
kill -0 "$app" || fail "the program ended"
import -window root "$out/cylmass-error.png"
keys Return
for _ in $(seq 50); do xdotool search --onlyvisible --name '^cylmass$' >/dev/null || break; sleep 0.1; done
xdotool search --onlyvisible --name '^cylmass$' >/dev/null && fail "box still shown"

# The program goes on, the focus back in the N field; now one reservoir.
wait_active "$window" || fail "the window did not get the focus back"
keys BackSpace BackSpace BackSpace
enter_values 1
got=$(result_via_clipboard) || fail "clipboard empty after the error"
[ "$got" = "985.077792459616" ] || fail "result after the error '$got'"

caption_empty || fail "caption not empty after the error box"

# Closing the window ends the program with exit code 0.
keys alt+F4
wait_exit "$app" "after Alt+F4"
[ "$code" -eq 0 ] || { cat "$work/app.log" >&2; fail "exit code $code"; }

# Started again: Alt+C presses Close, which ends the program with exit code 0 too.
"$exe" >"$work/app.log" 2>&1 &
app=$!
pids+=($app)
window=$(find_window --class cylmass) || fail "no window the second time"
wait_active "$window" || fail "the window did not get the focus the second time"
# Super counts like Ctrl: Super+C on a button presses nothing.
keys super+c
sleep 0.5
kill -0 "$app" 2>/dev/null || fail "Super+C ended the program"
keys alt+c
wait_exit "$app" "after Alt+C"
[ "$code" -eq 0 ] || fail "exit code $code after Alt+C"
echo "e2e: passed"
