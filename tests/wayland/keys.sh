#!/usr/bin/env bash
# The program on weston nested in its own Xvfb, driven by real key events (keys_test.py).
# Usage: keys.sh <cylmass executable> <folder for the screenshots>
set -euo pipefail
exe=$1
out=$2
mkdir -p "$out"
test_name=wayland-keys
. "$(dirname "$0")/../lib/x-session.sh"
. "$(dirname "$0")/../lib/wayland-session.sh"
start_weston_nested
/usr/bin/python3 "$(dirname "$0")/keys_test.py" "$exe" "$out"
