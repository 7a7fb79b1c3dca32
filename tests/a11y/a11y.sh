#!/usr/bin/env bash
# The accessibility tree through the real AT-SPI registry: the program on its own X server, or with
# "wayland" on weston nested in one (the program then without DISPLAY, so on Wayland), with a
# private session bus from which the accessibility bus and its registry are started on demand.
# Usage: a11y.sh <cylmass executable> [wayland]
set -euo pipefail
exe=$1
test_name=a11y
. "$(dirname "$0")/../lib/x-session.sh"
if [ "${2:-}" = wayland ]; then
  . "$(dirname "$0")/../lib/wayland-session.sh"
  start_weston_nested
  unset DISPLAY
else
  start_x_session
fi
# python3-pyatspi belongs to Debian's own interpreter, which need not be the first on PATH.
/usr/bin/python3 "$(dirname "$0")/a11y_test.py" "$exe"
