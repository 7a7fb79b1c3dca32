# Sourced by the tests that run the program on a real X server: a private work folder, processes
# ended in reverse order at exit, and an X server with a window manager on a display number the
# server picks itself, so that parallel tests do not collide.
#
# Before sourcing, set `test_name` (used in failure messages). Afterwards: $work, pids+=(...),
# fail "message", start_xvfb, start_x_session, start_session_bus, find_window, wait_active,
# wait_exit.

work=$(mktemp -d)
pids=()
cleanup() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' TERM INT HUP
fail() { echo "${test_name}: $*" >&2; cat "$work/app.log" >&2 2>/dev/null; exit 1; }

# An Xvfb screen of the given size (default 1280x1024x24) without a window manager; prints its
# display name. Not in a subshell: call as `start_xvfb SIZE; display=$xvfb_display`.
start_xvfb() {
  local size=${1:-1280x1024x24} out="$work/display.$RANDOM"
  Xvfb -displayfd 9 -screen 0 "$size" -nolisten tcp 9>"$out" >"$out.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do [ -s "$out" ] && break; sleep 0.1; done
  [ -s "$out" ] || fail "Xvfb did not start"
  xvfb_display=":$(tr -d '\n' <"$out")"
}

# A session bus of the test's own, exported for the program and the test's clients; started once,
# after the session's display, runtime folder and home are set, since the services that it starts
# (the accessibility bus among them) take them from it. Without a bus libdbus starts one itself
# through X11 where dbus-x11 is installed: on whatever display DISPLAY names, left running after
# the test. The session's settings are in memory only.
start_session_bus() {
  [ -n "${session_bus_pid:-}" ] && return 0
  export GSETTINGS_BACKEND=memory
  unset DBUS_SESSION_BUS_PID DBUS_SESSION_BUS_WINDOWID DBUS_STARTER_ADDRESS DBUS_STARTER_BUS_TYPE
  dbus-daemon --session --nofork --nopidfile --address="unix:path=$work/session-bus" \
    --print-address=9 9>"$work/session-bus.address" >"$work/session-bus.log" 2>&1 &
  session_bus_pid=$!
  pids+=($session_bus_pid)
  for _ in $(seq 100); do [ -s "$work/session-bus.address" ] && break; sleep 0.1; done
  [ -s "$work/session-bus.address" ] || fail "the session bus did not start: $(cat "$work/session-bus.log")"
  DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$work/session-bus.address")
  export DBUS_SESSION_BUS_ADDRESS
}

# Xvfb of 1280 x 1024 x 24 with openbox; exports DISPLAY and a private runtime folder and home,
# and starts the session bus.
start_x_session() {
  start_xvfb
  export DISPLAY=$xvfb_display
  export XDG_RUNTIME_DIR="$work" HOME="$work" LC_ALL=C.UTF-8
  unset QT_QPA_PLATFORM
  start_session_bus
  openbox >"$work/openbox.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 50); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window && break; sleep 0.1; done
  # openbox announces itself before it takes map requests reliably.
  sleep 1
}

# Waits up to 10 s for a started program to end and sets `code` to its exit code; fails when it
# goes on running. Not in a subshell: only this shell can wait for its children.
# Usage: wait_exit PID "after what"
wait_exit() {
  for _ in $(seq 100); do kill -0 "$1" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$1" 2>/dev/null && fail "still running $2"
  code=0
  wait "$1" || code=$?
}

# Polls for a visible window (xdotool search arguments); prints its id.
find_window() {
  for _ in $(seq 100); do
    xdotool search --onlyvisible "$@" 2>/dev/null | head -n1 | grep . && return 0
    sleep 0.1
  done
  return 1
}

# Waits until the window manager has given a window the focus.
wait_active() {
  for _ in $(seq 100); do
    [ "$(xdotool getactivewindow 2>/dev/null)" = "$1" ] && return 0
    sleep 0.1
  done
  return 1
}
