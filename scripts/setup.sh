#!/usr/bin/env bash
# Installs the Debian packages the suite builds, runs and tests with. Idempotent and quiet:
# it does nothing when everything is present.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libsqlite3-dev
  libx11-dev libxext-dev libxtst-dev
  xvfb xauth x11-utils imagemagick
  iproute2 nftables procps
  iputils-ping iputils-tracepath  # benches: the peers of our ping and trace
  dbus-daemon  # a private bus for the DHCP options reader's test
  pkexec polkitd  # the tuner reaches its settings helper through pkexec; tests check the polkit action
  twm x11-xserver-utils  # fade tests: a reparenting window manager, xrandr
  clang libclang-rt-dev
  fonts-liberation2 fonts-dejavu-core  # the figure tests: a font that kerns digits, and one that does not
  desktop-file-utils librsvg2-bin libcap2-bin file dpkg-dev util-linux
  lintian  # the package test checks the Debian packages with it
  tzdata sqlite3 systemd  # traffic history: time-zone tests, the bench's peer database, unit checks
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed$' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "Missing packages: ${missing[*]}" >&2
  echo "Run as root once: sudo bash scripts/setup.sh" >&2
  exit 1
fi

export DEBIAN_FRONTEND=noninteractive
echo "Installing: ${missing[*]}"
apt-get update -qq >/dev/null
apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
