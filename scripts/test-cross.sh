#!/usr/bin/env bash
# Builds the calculation and its tests for other processors and runs them: 64-bit ARM, big-endian
# s390x and 32-bit ARM (the software extended type) under qemu-user, 32-bit x86 (the x87 type)
# natively. Each build's results are compared bit for bit with the x87 unit's answers kept in
# tests/calc/answers. Give target names (aarch64 s390x armhf i686) to build only those.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh --cross

jobs=$(nproc)
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(aarch64 s390x armhf i686)

# The locales the separator tests use, in the byte order of a big-endian C library: under
# qemu-user it would otherwise read the host's little-endian archive and find none of them.
big_endian_locales() {
  local dir=$1
  for l in ru_RU en_US de_DE; do
    [ -f "$dir/$l.UTF-8/LC_NUMERIC" ] || localedef --big-endian -i "$l" -f UTF-8 "$dir/$l.UTF-8"
  done
}

for target in "${targets[@]}"; do
  toolchain=cmake/toolchains/$target.cmake
  [ -f "$toolchain" ] || { echo "test-cross: no toolchain file $toolchain" >&2; exit 1; }
  dir=build-cross/$target
  start=$SECONDS
  # Release at -O2, as the native build's optimisation (GCC 12 at -O3 warns falsely in <string>).
  cmake -S . -B "$dir" -G Ninja --toolchain "$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" -DCYLMASS_CALC_ONLY=ON -DCYLMASS_BENCH=OFF -DCYLMASS_FUZZ=OFF \
    -DCYLMASS_GTEST_SOURCE_DIR=/usr/src/googletest/googletest
  cmake --build "$dir" -j "$jobs"
  built=$SECONDS
  run_env=()
  if [ "$target" = s390x ]; then
    mkdir -p "$dir/locales"
    big_endian_locales "$dir/locales"
    # Set in the emulated program only, not in qemu itself.
    run_env=(QEMU_SET_ENV="LOCPATH=$PWD/$dir/locales")
  fi
  env "${run_env[@]}" ctest --test-dir "$dir" --output-on-failure -j "$jobs"
  echo "test-cross: $target built in $((built - start)) s, tested in $((SECONDS - built)) s"
done
