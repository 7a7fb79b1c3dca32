#!/usr/bin/env bash
# The program under the process limits that a container or a shared machine may set: either it
# starts, with a window that answers the window manager's ping and ends with exit code 0 on
# SIGTERM, or it ends by itself with exit code 1 and one line naming what is short. Never an abort
# or a window that stops answering. Every row sets its limit itself, so the machine's own do not
# count; the limit of threads (ulimit -u) holds only for an unprivileged user, so those rows run
# under a user id of their own that no process has.
# On Wayland, whose event reading takes a thread more, the rows of threads run on weston too,
# where "runs" stands for "window": alive after a while, exit code 0 on SIGTERM.
# Usage: limits.sh <cylmass executable> <wm_ping> <memory_shortage_probe>
# CYLMASS_SANITIZED=1 leaves out the limits of address space: the sanitizers reserve terabytes.
set -uo pipefail
exe=$1
ping=$2
memory_probe=$3
test_name=limits
. "$(dirname "$0")/../lib/x-session.sh"

# platform, limit, value, outcome: "window" (X11), "runs" (Wayland), or "short:" and the words the
# line must hold.
table=(
  "x11 -n 4 short:too few file descriptors"
  "x11 -n 7 short:too few file descriptors"
  "x11 -n 12 short:too few file descriptors"
  "x11 -n 64 window"
  "x11 -n 4096 window"
  "x11 -v 90000 short:too little address space"
  "x11 -v 110000 short:too little address space"
  "x11 -v 400000 window"
  "x11 -v unlimited window"
  "x11 -u 1 short:too few threads"
  "x11 -u 2 short:too few threads"
  "x11 -u 3 window"
  "x11 -u 64 window"
  "wayland -u 3 short:too few threads"
  "wayland -u 4 runs"
)

start_xvfb
display=$xvfb_display
export DISPLAY=$display XDG_RUNTIME_DIR="$work" HOME="$work"
start_session_bus

# A user id that no process has, for the limits of threads; they count all of a user's processes.
if [ "$(id -u)" -eq 0 ]; then
  # Apart for runs side by side, by this shell's process id.
  uid=$((61000 + $$ % 4000))
  while ps -eo uid= | grep -qx " *$uid"; do uid=$((uid + 1)); done
  home="$work/home"
  mkdir -p "$home"
  chown "$uid:$uid" "$home"
  chmod 700 "$home"
fi

# weston, for the Wayland rows, on a socket that the rows' own user may reach as well.
wayland_socket=
start_wayland() {
  [ -n "$wayland_socket" ] && return
  mkdir -p "$work/wayland"
  chmod 755 "$work" "$work/wayland"
  printf '[input-method]\npath=\n' >"$work/weston.ini"
  XDG_RUNTIME_DIR="$work/wayland" weston --config="$work/weston.ini" --backend=headless-backend.so \
    --socket=limits --idle-time=0 >"$work/weston.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do [ -S "$work/wayland/limits" ] && break; sleep 0.1; done
  [ -S "$work/wayland/limits" ] || fail "weston did not start: $(tail -5 "$work/weston.log")"
  chmod 777 "$work/wayland/limits"
  wayland_socket="$work/wayland/limits"
}

# Starts the program on a platform under one limit; the others generous, set as well.
start() {
  local platform=$1 option=$2 value=$3 nofile=1024 as=unlimited
  local display_env=(DISPLAY="$display")
  [ "$platform" = wayland ] && display_env=(WAYLAND_DISPLAY="$wayland_socket" QT_QPA_PLATFORM=wayland)
  case $option in
    -n) nofile=$value ;;
    -v) as=$value ;;
  esac
  if [ "$option" = -u ]; then
    ( for fd in $(ls /proc/$BASHPID/fd); do [ "$fd" -gt 2 ] && eval "exec $fd>&-"; done
      ulimit -n 1024 -v unlimited -u "$value"
      exec env -i PATH=/usr/bin:/bin "${display_env[@]}" HOME="$home" XDG_RUNTIME_DIR="$home" LC_ALL=C.UTF-8 \
        DBUS_SESSION_BUS_ADDRESS="$DBUS_SESSION_BUS_ADDRESS" \
        setpriv --reuid="$uid" --regid="$uid" --clear-groups "$exe" ) >/dev/null 2>"$work/err" &
  else
    # Only the standard streams open, whatever the test runner leaves open.
    ( for fd in $(ls /proc/$BASHPID/fd); do [ "$fd" -gt 2 ] && eval "exec $fd>&-"; done
      unset WAYLAND_DISPLAY QT_QPA_PLATFORM
      export DISPLAY="$display" XDG_RUNTIME_DIR="$work"
      ulimit -n "$nofile" -v "$as"
      exec "$exe" ) >/dev/null 2>"$work/err" &
  fi
  app=$!
}

passed=0
for row in "${table[@]}"; do
  read -r platform option value outcome <<<"$row"
  case=$(printf '%s (%s)' "$option $value" "$platform")
  if [ "$option" = -v ] && [ "${CYLMASS_SANITIZED:-0}" = 1 ]; then continue; fi
  if [ "$option" = -u ] && [ "$(id -u)" -ne 0 ]; then
    echo "limits: ulimit $case left out: needs root to run as a user of its own"
    continue
  fi
  [ "$platform" = wayland ] && start_wayland
  start "$platform" "$option" "$value"
  window=
  for _ in $(seq "$([ "$outcome" = runs ] && echo 30 || echo 100)"); do
    kill -0 "$app" 2>/dev/null || break
    [ "$platform" = x11 ] && window=$(xdotool search --onlyvisible --pid "$app" 2>/dev/null | head -n1)
    [ -n "$window" ] && break
    sleep 0.1
  done
  if [ "$outcome" = runs ]; then
    kill -0 "$app" 2>/dev/null || { wait "$app"; fail "ulimit $case: ended with $?: $(cat "$work/err")"; }
    kill -TERM "$app"
    wait_exit "$app" "ulimit $case: after SIGTERM"
    [ "$code" -eq 0 ] || fail "ulimit $case: exit code $code after SIGTERM"
  elif [ "$outcome" = window ]; then
    [ -n "$window" ] || { kill "$app" 2>/dev/null; fail "ulimit $case: no window: $(cat "$work/err")"; }
    # Once more after the first paints, which drew the picture.
    "$ping" "$window" 3000 || { kill "$app"; fail "ulimit $case: the window does not answer"; }
    sleep 0.3
    "$ping" "$window" 3000 || { kill "$app"; fail "ulimit $case: the window stopped answering"; }
    kill -TERM "$app"
    wait_exit "$app" "ulimit $case: after SIGTERM"
    [ "$code" -eq 0 ] || fail "ulimit $case: exit code $code after SIGTERM"
  else
    if [ -n "$window" ]; then kill "$app"; fail "ulimit $case: a window, not the end"; fi
    wait_exit "$app" "ulimit $case"
    err=$(cat "$work/err")
    [ "$code" -eq 1 ] || fail "ulimit $case: exit code $code: $err"
    [ "$(wc -l <<<"$err")" -eq 1 ] || fail "ulimit $case: more than one line: $err"
    [[ $err == "cylmass: ${outcome#short:}"* ]] || fail "ulimit $case: '$err'"
  fi
  passed=$((passed + 1))
done
# A platform that fails for want of memory past these checks is told as memory, not as its display.
if [ "${CYLMASS_SANITIZED:-0}" != 1 ]; then
  got=$("$memory_probe" short) || fail "memory probe: exit code $?"
  [[ $got == "out of memory while opening the display (ulimit -v "[0-9]*")" ]] || fail "memory short: '$got'"
  got=$("$memory_probe" room) || fail "memory probe: exit code $?"
  [ "$got" = room ] || fail "memory with room: '$got'"
fi
echo "limits: passed ($passed limits)"
