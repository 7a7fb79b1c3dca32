#!/usr/bin/env bash
# The program on its own X server with a window manager: the screen, captured with import, shows
# the statement picture at client (8, 24) pixel for pixel as djpeg decodes it with the float
# inverse DCT, and the six columns of Image1 beyond it (client 763 to 768) in the window colour.
# Usage: ScreenPicture.sh <cylmass executable> <statement.jpg> <djpeg> <folder for the screenshot>
set -euo pipefail
exe=$1
jpeg=$2
djpeg=$3
out=$4
mkdir -p "$out"
test_name=screen-picture
. "$(dirname "$0")/../lib/x-session.sh"
start_x_session

"$exe" >"$work/app.log" 2>&1 &
pids+=($!)
window=$(find_window --class cylmass) || fail "no window"
sleep 0.5
info=$(xwininfo -id "$window")
X=$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$info")
Y=$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$info")
import -window root "$out/screen-picture.png"

"$djpeg" -dct float -ppm "$jpeg" >"$work/reference.ppm"
convert "$out/screen-picture.png" -crop "755x137+$((X + 8))+$((Y + 24))" +repage "$work/shown.png"
differ=$(compare -metric AE "$work/shown.png" "$work/reference.ppm" null: 2>&1) || true
[ "$differ" = "0" ] || fail "$differ pixels of the picture differ from djpeg's"
colours=$(convert "$out/screen-picture.png" -crop "6x137+$((X + 763))+$((Y + 24))" +repage \
  -unique-colors -depth 8 txt:- | sed -n 's/.*#\([0-9A-F]\{6\}\).*/\1/p' | sort -u | tr '\n' ' ')
[ "$colours" = "E3E3E3 " ] || fail "client columns 763 to 768 show $colours"
echo "screen-picture: passed"
