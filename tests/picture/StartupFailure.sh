#!/usr/bin/env bash
# The program with a window description whose picture has a damaged JPEG header: start-up fails
# with the "Application Error" box, and once it is dismissed the process exits with code 1. On its
# own X server with a window manager; the screen with the box is kept as a screenshot.
# Usage: StartupFailure.sh <program> <folder for the screenshot>
set -euo pipefail
exe=$1
out=$2
mkdir -p "$out"
work=$(mktemp -d)
pids=()
cleanup() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "startup-failure: $*" >&2; cat "$work/app.log" >&2 2>/dev/null; exit 1; }

Xvfb -displayfd 9 -screen 0 1280x1024x24 -nolisten tcp 9>"$work/display" >"$work/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start"
export DISPLAY=":$(tr -d '\n' <"$work/display")"
export XDG_RUNTIME_DIR="$work" HOME="$work" LC_ALL=C.UTF-8
unset QT_QPA_PLATFORM
openbox >"$work/openbox.log" 2>&1 &
pids+=($!)
for _ in $(seq 50); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window && break; sleep 0.1; done
# openbox announces itself before it takes map requests reliably.
sleep 1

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
for _ in $(seq 100); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
kill -0 "$app" 2>/dev/null && fail "still running after the box was dismissed"
set +e
wait "$app"
code=$?
set -e
[ "$code" -eq 1 ] || fail "exit code $code"
echo "startup-failure: passed"
