#!/usr/bin/env bash
# Windows of the program destroyed by another X client (xdotool windowclose): the error box ends
# its modal state as its closing would, and the program goes on; the main window, with or without
# the box over it, ends the program with exit code 0, as a close does.
# Usage: lost-windows.sh <cylmass executable> <wm_ping>
set -euo pipefail
exe=$1
ping=$2
test_name=lost-windows
. "$(dirname "$0")/../lib/x-session.sh"
start_x_session

keys() { xdotool key --delay 40 "$@"; }
typed() { xdotool type --delay 40 "$1"; }

for lost in box main main-under-box; do
  "$exe" >"$work/app.log" 2>&1 &
  app=$!
  pids+=($app)
  window=$(find_window --class cylmass) || fail "$lost: no window"
  wait_active "$window" || fail "$lost: the window did not get the focus"
  # An invalid N: the error box.
  keys Tab Tab Tab
  typed x
  keys Return
  box=$(find_window --name '^cylmass$') || fail "$lost: no box"
  wait_active "$box" || fail "$lost: the box did not get the focus"
  case $lost in
    box)
      xdotool windowclose "$box"
      # The modal state is over: the window answers, and its fields and OK take input again.
      wait_active "$window" || fail "box: the window did not get the focus back"
      "$ping" "$window" 3000 || fail "box: the window does not answer"
      keys BackSpace
      typed 3; keys Tab; typed 2; keys Tab; typed 7800; keys Tab; typed 0.01; keys Tab Tab; typed 1
      keys Return
      keys shift+Tab ctrl+c
      got=
      for _ in $(seq 50); do got=$(timeout 5 xclip -o -selection clipboard 2>/dev/null) && break; sleep 0.1; done
      [ "$got" = "4078.77524316745" ] || fail "box: result after the box was destroyed '$got'"
      xdotool windowclose "$window"
      ;;
    main)
      keys Return
      for _ in $(seq 50); do xdotool search --onlyvisible --name '^cylmass$' >/dev/null || break; sleep 0.1; done
      wait_active "$window" || fail "main: the window did not get the focus back"
      xdotool windowclose "$window"
      ;;
    main-under-box)
      xdotool windowclose "$window"
      ;;
  esac
  wait_exit "$app" "after its window was destroyed ($lost)"
  [ "$code" -eq 0 ] || fail "$lost: exit code $code"
  # The requests Qt still made on the window that was gone brought no error messages.
  [ ! -s "$work/app.log" ] || fail "$lost: output: $(cat "$work/app.log")"
done
echo "lost-windows: passed"
