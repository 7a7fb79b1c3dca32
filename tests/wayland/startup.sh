#!/usr/bin/env bash
# Start-up on a Wayland session (weston, headless, with a session bus of its own): the program
# starts where Qt starts, on Wayland, whatever X display sits beside it, holds no connection to an
# X server there, ends with exit code 0 on the session's signals, and a compositor that is not
# there ends the start with one line that names it and exit code 1; on an output of scale 2 the
# window is drawn at that scale.
# Usage: startup.sh <cylmass executable>
set -uo pipefail
exe=$1
test_name=wayland-startup
. "$(dirname "$0")/../lib/x-session.sh"
. "$(dirname "$0")/../lib/wayland-session.sh"
start_weston_headless --xwayland
wayland=$WAYLAND_DISPLAY
for _ in $(seq 50); do grep -q "xserver listening on display" "$work/weston.log" && break; sleep 0.1; done
xwayland=$(sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' "$work/weston.log" | head -n1)
[ -n "$xwayland" ] || fail "weston's Xwayland does not listen"
start_xvfb 640x480x8
eight_bit=$xvfb_display

# The X server sockets that process $1 is connected to, one a line: the addresses of its sockets'
# peers, where they are an X server's (the accepted end of a connection bears the address of the
# server's listening socket). Only the process's own sockets count, not those of what it starts.
x_connections() {
  local own
  own=$(find "/proc/$1/fd" -lname 'socket:*' -printf '%l\n' 2>/dev/null | tr -dc '0-9\n')
  ss -xH | awk -v own="$own" '
    BEGIN { n = split(own, list, "\n"); for (i = 1; i <= n; i++) mine[list[i]] = 1 }
    { address[$6] = $5; if ($6 in mine) peer[$8] = 1 }
    END { for (p in peer) if (address[p] ~ /\/tmp\/\.X11-unix\/X[0-9]+$/) print address[p] }'
}
# Fails when the program holds a connection to an X server.
no_x_connection() {
  local found
  found=$(x_connections "$app")
  [ -z "$found" ] || fail "$1: the program is connected to the X server at $found"
}
# The check sees a real X client's connection.
xprop -display "$eight_bit" -root -spy >/dev/null 2>&1 &
client=$!
pids+=($client)
for _ in $(seq 50); do [ -n "$(x_connections "$client")" ] && break; sleep 0.1; done
x_connections "$client" | grep -q "/tmp/\.X11-unix/X${eight_bit#:}$" ||
  fail "an X client's connection is not seen: '$(x_connections "$client")'"
kill "$client"

# Starts the program with the given environment settings and waits until its window is on the
# compositor (its application id announced there), looking at its connections meanwhile; fails
# when it ends before.
start_on_wayland() {
  env "$@" WAYLAND_DEBUG=client "$exe" >/dev/null 2>"$work/app.log" &
  app=$!
  pids+=($app)
  for _ in $(seq 100); do
    no_x_connection "$*"
    grep -q 'set_app_id("io.github.cylmass.cylmass")' "$work/app.log" && return 0
    kill -0 "$app" 2>/dev/null || break
    sleep 0.1
  done
  fail "$*: not on Wayland: $(grep -v '^\[' "$work/app.log" | head -3)"
}

# Where Qt takes Wayland: the session alone, beside an X display of 8 bits per pixel (on which the
# program would refuse to start), the Xwayland display, and a platform list whose X11 fails.
while read -r name settings; do
  # shellcheck disable=SC2086
  start_on_wayland $settings
  sleep 0.3
  kill -0 "$app" 2>/dev/null || fail "$name: ended after its window showed"
  no_x_connection "$name"
  kill -TERM "$app"
  wait_exit "$app" "$name: after SIGTERM"
  [ "$code" -eq 0 ] || fail "$name: exit code $code after SIGTERM"
done <<TABLE
session -u DISPLAY
beside-8-bit-X DISPLAY=$eight_bit
beside-Xwayland DISPLAY=$xwayland XDG_SESSION_TYPE=wayland
xcb-then-wayland -u DISPLAY QT_QPA_PLATFORM=xcb;wayland
TABLE

# SIGHUP too, for a closed terminal.
start_on_wayland -u DISPLAY
kill -HUP "$app"
wait_exit "$app" "after SIGHUP"
[ "$code" -eq 0 ] || fail "exit code $code after SIGHUP"

# No compositor where the session says: one line naming the display and the cause, exit code 1.
missing="cannot connect to Wayland display"
no_socket="Failed to create wl_display (No such file or directory)"
while IFS='|' read -r name expected settings; do
  code=0
  # shellcheck disable=SC2086
  err=$(env $settings timeout 20 "$exe" 2>&1 >/dev/null) || code=$?
  [ "$code" -eq 1 ] || fail "$name: exit code $code: $err"
  [ "$err" = "cylmass: $expected" ] || fail "$name: '$err'"
done <<TABLE
no compositor, no X|$missing "wayland-gone": $no_socket; cannot open a display: DISPLAY is not set|-u DISPLAY WAYLAND_DISPLAY=wayland-gone
Wayland alone asked|$missing "wayland-0": $no_socket|-u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=wayland
no runtime folder|$missing "wayland-0": error: XDG_RUNTIME_DIR is invalid or not set in the environment.|-u DISPLAY -u WAYLAND_DISPLAY -u XDG_RUNTIME_DIR QT_QPA_PLATFORM=wayland
X first, then Wayland|cannot open display ":65000"; $missing "wayland-gone": $no_socket|DISPLAY=:65000 WAYLAND_DISPLAY=wayland-gone QT_QPA_PLATFORM=xcb;wayland
TABLE
# Qt's own choice, X11 where the compositor is gone: the X display's depth still counts.
code=0
err=$(env DISPLAY="$eight_bit" WAYLAND_DISPLAY=wayland-gone timeout 20 "$exe" 2>&1 >/dev/null) || code=$?
[ "$code" -eq 1 ] && [ "$err" = "cylmass: the display has a colour depth of 8 bits; the window needs 15 bits or more" ] ||
  fail "8-bit X after a missing compositor: $code '$err'"
# An output of scale 2: the compositor's scale is Qt's device pixel ratio, so the window keeps its
# size in the compositor's pixels and is drawn at twice the resolution; the program's own scaling
# by the screen's pixels per inch (96 there) adds nothing.
start_weston_headless --scale=2
start_on_wayland -u DISPLAY
for _ in $(seq 50); do grep -q 'create_buffer' "$work/app.log" && break; sleep 0.1; done
grep -q 'wl_surface@[0-9]*\.set_buffer_scale(2)' "$work/app.log" || fail "scale 2: no buffer scale 2"
read -r width height < <(sed -n 's/.*set_window_geometry(0, 0, \([0-9]*\), \([0-9]*\)).*/\1 \2/p' "$work/app.log" | head -n1)
grep -q "create_buffer(new id wl_buffer@[0-9]*, 0, $((2 * width)), $((2 * height)), " "$work/app.log" ||
  fail "scale 2: no buffer of twice ${width}x${height}"
kill -TERM "$app"
wait_exit "$app" "scale 2: after SIGTERM"
echo "wayland-startup: passed"
