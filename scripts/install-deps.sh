#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing need; with --cross also the
# cross compilers, qemu-user and the GoogleTest sources that scripts/test-cross.sh builds with.
# Idempotent: only what is missing is installed; nothing is done when all are present.
set -euo pipefail

packages=(
  # build
  build-essential cmake ninja-build pkg-config
  # calculation tests, benchmarks, fuzzing
  libgtest-dev libgmock-dev libbenchmark-dev locales
  # window
  qt6-base-dev qt6-base-dev-tools libgl-dev libxcb1-dev libwayland-dev qt6-wayland fonts-liberation2
  # picture
  libjpeg62-turbo-dev libjpeg-turbo-progs fonts-dejavu-core
  # end-to-end tests on a real X server
  xvfb xauth xdotool xclip x11-utils openbox imagemagick
  # the same tests on Wayland: a nested compositor, X11 started on demand beside it, and ss for
  # the program's own connections
  weston xwayland iproute2
  # accessibility test: a session bus, the AT-SPI bus and registry, Debian's python3 with pyatspi
  dbus-daemon at-spi2-core python3-pyatspi
  # desktop integration and package: icons, validators, Debian package tools
  librsvg2-bin desktop-file-utils appstream man-db dpkg-dev lintian
  # the error bounds' proofs (proofs/)
  gappa why3 z3
)
if [ "${1:-}" = "--cross" ]; then
  packages+=(
    # the calculation built for other processors and run under emulation (i686 runs natively)
    g++-aarch64-linux-gnu g++-s390x-linux-gnu g++-arm-linux-gnueabihf g++-i686-linux-gnu
    qemu-user googletest
  )
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null; then SUDO=sudo; else
      echo "install-deps: missing packages (${missing[*]}); run this script as root" >&2; exit 1; fi
  else SUDO=; fi
  echo "install-deps: installing ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Locales that the tests of the decimal separator use.
if command -v locale >/dev/null; then
  need_gen=0
  for l in ru_RU.UTF-8 en_US.UTF-8 de_DE.UTF-8; do
    n=$(echo "$l" | sed 's/UTF-8/utf8/')
    locale -a 2>/dev/null | grep -qx "$n" || need_gen=1
  done
  if [ $need_gen -eq 1 ] && [ "$(id -u)" -eq 0 ]; then
    for l in ru_RU.UTF-8 en_US.UTF-8 de_DE.UTF-8; do
      grep -q "^$l UTF-8" /etc/locale.gen 2>/dev/null || echo "$l UTF-8" >> /etc/locale.gen
    done
    locale-gen >/dev/null
  fi
fi
