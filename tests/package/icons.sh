#!/usr/bin/env bash
# The committed icons are what the icon tool draws today from their one drawing.
# Usage: icons.sh <make_icons.sh> <icon folder>
set -euo pipefail
tool=$1
icons=$2
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
bash "$tool" "$icons/cylmass.svg" "$out"
for size in 16 32 48 64 128 256; do
  cmp "$out/$size.png" "$icons/$size.png" ||
    { echo "icons: $size.png differs from the drawing; run the icons target" >&2; exit 1; }
done
echo "icons: passed"
