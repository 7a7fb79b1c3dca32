#!/usr/bin/env bash
# The end of the session while a long calculation runs: SIGTERM and SIGHUP end the program at once
# with exit code 0, not when the calculation is over (about 9 s for these values on one CPU: a
# thin wall on a large radius, where every pass takes the exact steps).
# Usage: session-end.sh <cylmass executable>
set -euo pipefail
exe=$1
test_name=session-end
. "$(dirname "$0")/../lib/x-session.sh"
start_x_session

# One CPU for the program, the first this script may use: the calculation's threads follow it.
cpu=$(taskset -pc $$ | sed 's/.*: //; s/[-,].*//')

# The CPU time the process has used, in clock ticks.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

for signal in TERM HUP; do
  taskset -c "$cpu" "$exe" >"$work/app.log" 2>&1 &
  app=$!
  pids+=($app)
  window=$(find_window --class cylmass) || fail "no window"
  wait_active "$window" || fail "the window did not get the focus"
  # From OK three Tabs reach N; then N, H, density, thickness, (result), R and Enter.
  xdotool key --delay 40 Tab Tab Tab
  xdotool type --delay 40 2147483647; xdotool key Tab
  xdotool type --delay 40 1; xdotool key Tab
  xdotool type --delay 40 1; xdotool key Tab
  xdotool type --delay 40 1e-3; xdotool key Tab Tab
  xdotool type --delay 40 1e8; xdotool key Return
  sleep 0.5
  # The calculation is running: the process keeps using the processor.
  before=$(cpu_ticks "$app")
  sleep 0.5
  [ "$(cpu_ticks "$app")" -gt "$before" ] || fail "SIG$signal: no calculation running"
  kill -"$signal" "$app"
  sent=$(date +%s%N)
  for _ in $(seq 200); do kill -0 "$app" 2>/dev/null || break; sleep 0.01; done
  ended=$(date +%s%N)
  kill -0 "$app" 2>/dev/null && fail "SIG$signal: still running 2 s after the signal"
  code=0
  wait "$app" || code=$?
  [ "$code" -eq 0 ] || fail "SIG$signal: exit code $code"
  echo "session-end: SIG$signal ended the program after $(((ended - sent) / 1000000)) ms"
done
echo "session-end: passed"
