#!/usr/bin/env bash
# Start-up without a display, and the end of the session by signal.
# Usage: startup.sh <cylmass executable>
set -uo pipefail
exe=$1
fail() { echo "startup: $*" >&2; exit 1; }

# No display at all: one clear line on standard error, exit code 1, no abort.
err=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM timeout 20 "$exe" 2>&1 >/dev/null)
code=$?
[ "$code" -eq 1 ] || fail "no display: exit code $code"
[ "$(wc -l <<<"$err")" -eq 1 ] || fail "no display: more than one line: $err"
[ "$err" = "cylmass: cannot open a display: DISPLAY is not set" ] || fail "no display: '$err'"

# A display that does not answer.
err=$(env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY=:65000 timeout 20 "$exe" 2>&1 >/dev/null)
code=$?
[ "$code" -eq 1 ] || fail "dead display: exit code $code"
[ "$err" = 'cylmass: cannot open display ":65000"' ] || fail "dead display: '$err'"

# Log-off: SIGTERM ends the program as closing its window does, with exit code 0.
for signal in TERM HUP; do
  work=$(mktemp -d)
  QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$work" "$exe" >"$work/log" 2>&1 &
  app=$!
  sleep 1
  kill -0 "$app" 2>/dev/null || { cat "$work/log" >&2; fail "did not start on offscreen"; }
  kill -"$signal" "$app"
  for _ in $(seq 100); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$app" 2>/dev/null; then kill -KILL "$app"; fail "SIG$signal did not end it"; fi
  wait "$app"
  code=$?
  rm -rf "$work"
  [ "$code" -eq 0 ] || fail "SIG$signal: exit code $code"
done
echo "startup: passed"
