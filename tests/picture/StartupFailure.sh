#!/usr/bin/env bash
# The program with a window description whose picture has a damaged JPEG header: start-up fails
# with the "Application Error" box, and once it is dismissed the process exits with code 1. On its
# own X server with a window manager; the screen with the box is kept as a screenshot.
# Usage: StartupFailure.sh <program> <folder for the screenshot>
set -euo pipefail
exe=$1
out=$2
mkdir -p "$out"
test_name=startup-failure
. "$(dirname "$0")/../lib/x-session.sh"
start_x_session

"$exe" >"$work/app.log" 2>&1 &
app=$!
pids+=($app)
box=
for _ in $(seq 100); do
  box=$(xdotool search --onlyvisible --name '^Application Error$' 2>/dev/null | head -n1) && [ -n "$box" ] && break
  sleep 0.1
done
[ -n "$box" ] || fail "no Application Error box"
xdotool search --onlyvisible --class cylmass 2>/dev/null | grep -qvx "$box" && fail "a window besides the box"
xdotool windowactivate --sync "$box"
sleep 0.3
import -window root "$out/startup-failure.png"
xdotool key Return
wait_exit "$app" "after the box was dismissed"
[ "$code" -eq 1 ] || fail "exit code $code"
echo "startup-failure: passed"
