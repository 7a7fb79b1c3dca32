#!/usr/bin/env bash
# Builds Debian's libjpeg-turbo source as a static library instrumented for libFuzzer, ASan and
# UBSan (no SIMD: its assembly is not instrumented). Needs deb-src entries for bookworm.
#   bash fuzz/jpeg/build-instrumented-libjpeg.sh /tmp/ljt   ->   /tmp/ljt/build/libjpeg.a
set -euo pipefail
dir=${1:?work directory}
mkdir -p "$dir" && cd "$dir"
[ -d libjpeg-turbo-* ] 2>/dev/null || apt-get source -qq libjpeg-turbo
src=$(ls -d "$dir"/libjpeg-turbo-*/ | head -1)
cmake -S "$src" -B "$dir/build" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DWITH_SIMD=0 -DENABLE_SHARED=0 -DWITH_TURBOJPEG=0 \
  -DCMAKE_C_FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer"
cmake --build "$dir/build" --target jpeg-static
echo "$dir/build/libjpeg.a"
