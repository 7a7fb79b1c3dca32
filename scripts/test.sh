#!/usr/bin/env bash
# Builds everything and runs every test: the main build, then the calculation once more under
# AddressSanitizer and UndefinedBehaviorSanitizer, and once more with the software extended type
# and the portable 128-bit integers that machines without the x87 unit and 32-bit ones use.
# scripts/test-cross.sh builds and tests the calculation for other processors.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

jobs=$(nproc)

cmake -S . -B build -G Ninja -DCYLMASS_CALC_ONLY=OFF -DCYLMASS_FUZZ=OFF
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCYLMASS_CALC_ONLY=ON -DCYLMASS_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
cmake --build build-asan -j "$jobs"
ctest --test-dir build-asan --output-on-failure -j "$jobs"

cmake -S . -B build-soft -G Ninja -DCYLMASS_CALC_ONLY=ON -DCYLMASS_BENCH=OFF -DCYLMASS_SOFT_EXTENDED=ON \
  -DCYLMASS_PORTABLE_INT128=ON
cmake --build build-soft -j "$jobs"
ctest --test-dir build-soft --output-on-failure -j "$jobs"
