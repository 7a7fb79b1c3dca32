# Sourced after x-session.sh by the tests that run the program on a Wayland compositor: weston with
# its own socket in the test's private runtime folder, so that parallel tests do not collide, and
# no X11 for Qt to fall back to unless a test sets DISPLAY itself.
#
# Afterwards: start_weston_headless, start_weston_nested, weston_pid, and WAYLAND_DISPLAY exported;
# either start also starts the session bus (start_session_bus).

# Under the sanitizers, leaks are traced through the system's libraries too: Qt's Wayland plugin
# keeps some to the end of the process (scripts/lsan.supp), and only full stacks name them all.
if [ "${CYLMASS_SANITIZED:-0}" = 1 ]; then
  export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}fast_unwind_on_malloc=0"
fi

# No on-screen keyboard: weston would show it for every focused field.
weston_config() {
  printf '[input-method]\npath=\n' >"$work/weston.ini"
  echo "$work/weston.ini"
}

# Waits for the compositor's socket and its shell; `$1` names the socket.
wait_weston() {
  for _ in $(seq 100); do
    [ -S "$XDG_RUNTIME_DIR/$1" ] && grep -q "launching '.*weston-desktop-shell'" "$work/weston.log" && break
    sleep 0.1
  done
  [ -S "$XDG_RUNTIME_DIR/$1" ] || fail "weston did not start: $(tail -5 "$work/weston.log")"
  export WAYLAND_DISPLAY=$1
  # The shell's panel and background map shortly after the socket opens.
  sleep 0.5
}

# weston with the given backend on a socket of its own, 1280 x 1024, until it serves; further
# arguments go to weston.
run_weston() {
  local backend=$1
  shift
  local socket="wayland-test-$RANDOM"
  weston --config="$(weston_config)" --backend="$backend" --socket="$socket" --idle-time=0 \
    --width=1280 --height=1024 "$@" >"$work/weston.log" 2>&1 &
  weston_pid=$!
  pids+=($weston_pid)
  wait_weston "$socket"
}

# weston without an output device or input (start-up, exit codes, the accessibility tree, signals);
# extra arguments go to weston (--xwayland, --scale=2, --use-pixman).
start_weston_headless() {
  export XDG_RUNTIME_DIR="$work" HOME="$work" LC_ALL=C.UTF-8
  unset QT_QPA_PLATFORM DISPLAY
  run_weston headless-backend.so "$@"
  start_session_bus
}

# weston as a window of its own Xvfb of 1280 x 1024, so that xdotool's key events on that X server
# reach the program on Wayland as a user's would; DISPLAY stays the Xvfb's for xdotool and import,
# and the program is to be started with `env -u DISPLAY` so that Qt cannot fall back to X11.
start_weston_nested() {
  start_xvfb
  export DISPLAY=$xvfb_display XDG_RUNTIME_DIR="$work" HOME="$work" LC_ALL=C.UTF-8
  unset QT_QPA_PLATFORM
  run_weston x11-backend.so "$@"
  start_session_bus
  # The keyboard goes to the X window under the pointer: weston's, which covers the screen.
  xdotool mousemove 640 512
}
