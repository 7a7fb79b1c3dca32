#!/usr/bin/env bash
# What `cmake --install` puts where the desktop's application menu finds it.
# Usage: install.sh <build folder>
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
fail() { echo "install: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null
[ -x "$prefix/bin/cylmass" ] || fail "no executable"
desktop="$prefix/share/applications/cylmass.desktop"
[ -f "$desktop" ] || fail "no desktop file"
for line in "Type=Application" "Name=cylmass" "Exec=cylmass" "Icon=cylmass" "StartupWMClass=cylmass"; do
  grep -qx "$line" "$desktop" || fail "desktop file lacks $line"
done
icon="$prefix/share/icons/hicolor/32x32/apps/cylmass.png"
[ -f "$icon" ] || fail "no icon"
[ "$(identify -format '%wx%h' "$icon")" = "32x32" ] || fail "icon is not 32 x 32"
if command -v desktop-file-validate >/dev/null; then desktop-file-validate "$desktop"; fi
echo "install: passed"
