#!/usr/bin/env bash
# Builds everything and runs every test: the main build, then everything once more under
# AddressSanitizer, LeakSanitizer and UndefinedBehaviorSanitizer (suppressed leaks, none of them
# the program's, in scripts/lsan.supp), and the calculation once more with the software extended
# type and the portable 128-bit integers that machines without the x87 unit and 32-bit ones use,
# then under ThreadSanitizer.
# scripts/test-cross.sh builds and tests the calculation for other processors.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

jobs=$(nproc)

# The error bounds' proofs first: they take no build.
bash scripts/proofs.sh

cmake -S . -B build -G Ninja -DCYLMASS_CALC_ONLY=OFF -DCYLMASS_FUZZ=OFF
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

# The whole tree once more under AddressSanitizer (leak detection on), UndefinedBehaviorSanitizer.
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCYLMASS_CALC_ONLY=OFF -DCYLMASS_BENCH=OFF \
  -DCYLMASS_FUZZ=OFF \
  -DCMAKE_CXX_FLAGS="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined"
cmake --build build-asan -j "$jobs"
CYLMASS_SANITIZED=1 ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp" \
  ctest --test-dir build-asan --output-on-failure -j "$jobs"

cmake -S . -B build-soft -G Ninja -DCYLMASS_CALC_ONLY=ON -DCYLMASS_BENCH=OFF -DCYLMASS_SOFT_EXTENDED=ON \
  -DCYLMASS_PORTABLE_INT128=ON
cmake --build build-soft -j "$jobs"
ctest --test-dir build-soft --output-on-failure -j "$jobs"

# The software type's paths (the integer pass among them) once more under AddressSanitizer and
# UndefinedBehaviorSanitizer: the whole tree's run above takes the x87 type's.
cmake -S . -B build-soft-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCYLMASS_CALC_ONLY=ON -DCYLMASS_BENCH=OFF \
  -DCYLMASS_FUZZ=OFF -DCYLMASS_SOFT_EXTENDED=ON -DCYLMASS_PORTABLE_INT128=ON \
  -DCMAKE_CXX_FLAGS="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined"
cmake --build build-soft-asan -j "$jobs"
CYLMASS_SANITIZED=1 ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp" \
  ctest --test-dir build-soft-asan --output-on-failure -j "$jobs"

# The calculation's tests once more under ThreadSanitizer, for the wall sum's rounds on several
# threads; any report fails its test. A Debug build (its asserts) at -O1: a sixth of -O0's time.
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" \
  -DCYLMASS_CALC_ONLY=ON -DCYLMASS_BENCH=OFF -DCYLMASS_FUZZ=OFF \
  -DCMAKE_CXX_FLAGS="-fsanitize=thread -fno-omit-frame-pointer" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread"
cmake --build build-tsan -j "$jobs"
TSAN_OPTIONS="halt_on_error=1 exitcode=66 second_deadlock_stack=1" \
  ctest --test-dir build-tsan --output-on-failure -j "$jobs"
