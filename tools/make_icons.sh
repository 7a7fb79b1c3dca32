#!/usr/bin/env bash
# Draws the program's icon at every size of the desktop's icon theme from its one drawing, an SVG,
# with librsvg. The outline is kept at least one pixel wide, so that the 16-pixel icon keeps its
# contours.
# Usage: make_icons.sh <icon.svg> <output folder>    (writes 16.png, 32.png, ... 256.png)
set -euo pipefail
svg=$1
out=$2
mkdir -p "$out"
css=$(mktemp)
trap 'rm -f "$css"' EXIT
# The drawing is 32 units wide and its outline one unit.
for size in 16 32 48 64 128 256; do
  stroke=$(( size < 32 ? 32 / size : 1 ))
  echo "g { stroke-width: ${stroke}px; }" >"$css"
  rsvg-convert --stylesheet "$css" --width "$size" --height "$size" "$svg" --output "$out/$size.png"
done
