#!/usr/bin/env bash
# Builds the calculator and starts it on the user's display.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja
cmake --build build -j "$(nproc)"
if [ ! -x build/app/cylmass ]; then
  echo "run: the window is not built yet; the calculation and its tests are in build/" >&2
  exit 1
fi
exec build/app/cylmass "$@"
