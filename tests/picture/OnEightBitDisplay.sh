#!/usr/bin/env bash
# Runs a command on its own X server of 8 bits per pixel (Xvfb -screen 0 1024x768x8), on Qt's xcb
# platform. The server picks its display number itself, so parallel tests do not collide.
# Usage: OnEightBitDisplay.sh <command> [arguments]
set -euo pipefail
work=$(mktemp -d)
Xvfb -displayfd 9 -screen 0 1024x768x8 -nolisten tcp 9>"$work/display" >"$work/xvfb.log" 2>&1 &
server=$!
trap 'kill $server 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$work"' EXIT
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(tr -d '\n' <"$work/display")" QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$work"
# A session bus of its own: without one, libdbus would start one through this display (where
# dbus-x11 is installed) and leave it running. Its settings are in memory only.
GSETTINGS_BACKEND=memory dbus-run-session -- "$@"
