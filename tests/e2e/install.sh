#!/usr/bin/env bash
# What `cmake --install` puts where the desktop's application menu, its software centre and man find
# it, checked by the validators of the desktop file and AppStream metadata.
# Usage: install.sh <build folder> <application id>
set -euo pipefail
build=$1
id=$2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
fail() { echo "install: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null
[ -x "$prefix/bin/cylmass" ] || fail "no executable"

desktop="$prefix/share/applications/$id.desktop"
[ -f "$desktop" ] || fail "no desktop file $id.desktop"
for line in "Type=Application" "Name=cylmass" "Exec=cylmass" "Icon=$id" "StartupWMClass=cylmass" \
            "Categories=Utility;Calculator;"; do
  grep -qx "$line" "$desktop" || fail "desktop file lacks $line"
done
# Hints count too: the validator prints nothing for a clean file.
out=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate: $out"
[ -z "$out" ] || fail "desktop-file-validate: $out"

metainfo="$prefix/share/metainfo/$id.metainfo.xml"
[ -f "$metainfo" ] || fail "no AppStream metadata $id.metainfo.xml"
grep -q "<id>$id</id>" "$metainfo" || fail "metadata names another component"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
  fail "metadata launches another desktop file"
grep -q "<binary>cylmass</binary>" "$metainfo" || fail "metadata does not provide the executable"
grep -q "<project_license>MIT</project_license>" "$metainfo" || fail "metadata names another licence"
# No errors and no warnings (exit code 3 otherwise); the tree check finds the desktop file.
appstreamcli validate --no-net --explain "$metainfo" || fail "appstreamcli validate"
appstreamcli validate-tree --no-net --explain "$prefix" || fail "appstreamcli validate-tree"

for size in 16 32 48 64 128 256; do
  icon="$prefix/share/icons/hicolor/${size}x${size}/apps/$id.png"
  [ -f "$icon" ] || fail "no $size x $size icon"
  [ "$(identify -format '%wx%h' "$icon")" = "${size}x${size}" ] || fail "icon $icon is not $size x $size"
done
svg="$prefix/share/icons/hicolor/scalable/apps/$id.svg"
[ -f "$svg" ] || fail "no scalable icon"
rsvg-convert --width 256 "$svg" >/dev/null || fail "the scalable icon does not render"

page="$prefix/share/man/man1/cylmass.1.gz"
[ -f "$page" ] || fail "no manual page"
warnings=$(LC_ALL=C.UTF-8 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "the manual page has warnings: $warnings"
LC_ALL=C.UTF-8 man -l "$page" 2>/dev/null | grep -q "EXIT STATUS" || fail "the manual page does not render"

[ -f "$prefix/share/doc/cylmass/copyright" ] || fail "no copyright file"
grep -qx "License: MIT" "$prefix/share/doc/cylmass/copyright" || fail "copyright names another licence"
echo "install: passed"
