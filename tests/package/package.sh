#!/usr/bin/env bash
# The Debian package as `cpack -G DEB` makes it from the build folder: its files, owners and modes,
# its dependencies, and what lintian says of it (errors fail, warnings are listed).
# Usage: package.sh <build folder> <application id>
set -euo pipefail
build=$1
id=$2
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
fail() { echo "package: $*" >&2; exit 1; }

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1 ||
  { cat "$out/cpack.log" >&2; fail "cpack failed"; }
deb=$(ls "$out"/*.deb)
echo "package: $(basename "$deb"), $(stat -c %s "$deb") bytes, installed size $(dpkg-deb -f "$deb" Installed-Size) KiB"

expected=$(sort <<EOF2
usr/bin/cylmass
usr/share/applications/$id.desktop
usr/share/doc/cylmass/changelog.gz
usr/share/doc/cylmass/copyright
usr/share/icons/hicolor/128x128/apps/$id.png
usr/share/icons/hicolor/16x16/apps/$id.png
usr/share/icons/hicolor/256x256/apps/$id.png
usr/share/icons/hicolor/32x32/apps/$id.png
usr/share/icons/hicolor/48x48/apps/$id.png
usr/share/icons/hicolor/64x64/apps/$id.png
usr/share/icons/hicolor/scalable/apps/$id.svg
usr/share/man/man1/cylmass.1.gz
usr/share/metainfo/$id.metainfo.xml
EOF2
)
listing=$(dpkg-deb --contents "$deb")
files=$(awk '$1 !~ /^d/ { sub(/^\.\//, "", $6); print $6 }' <<<"$listing" | sort)
[ "$files" = "$expected" ] || { diff <(echo "$expected") <(echo "$files") >&2 || true; fail "unexpected files"; }
# Everything root's; the executable 0755, the rest 0644, folders 0755.
awk '$2 != "root/root" ||
     ($1 !~ /^d/ && $6 !~ /bin\/cylmass$/ && $1 != "-rw-r--r--") ||
     ($6 ~ /bin\/cylmass$/ && $1 != "-rwxr-xr-x") ||
     ($1 ~ /^d/ && $1 != "drwxr-xr-x")' <<<"$listing" | grep . && fail "owner or mode"

# The shared libraries it links and the window's font.
depends=$(dpkg-deb -f "$deb" Depends)
names=$(tr ',' '\n' <<<"$depends" | awk '{ print $1 }')
for p in fonts-liberation2 libqt6widgets6 libqt6gui6 libqt6core6 libjpeg62-turbo libxcb1 libstdc++6 libc6; do
  grep -qxF "$p" <<<"$names" || fail "Depends lacks $p: $depends"
done

report=$(lintian --info "$deb" 2>&1 | grep -v 'running with root privileges' || true)
[ -z "$report" ] || echo "$report"
grep -q '^E:' <<<"$report" && fail "lintian reports errors"
echo "package: passed"
