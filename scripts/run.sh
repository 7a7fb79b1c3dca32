#!/usr/bin/env bash
# Builds the calculator and starts it on the user's display. Arguments go to the program (Qt's own
# standard options, such as -display or -platform).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja
cmake --build build -j "$(nproc)"
exec build/app/cylmass "$@"
