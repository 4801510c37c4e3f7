#!/usr/bin/env bash
# Installs the Debian 12 packages that building, testing, packaging and running need, when they are missing.
# Runs as root, or as a normal user through sudo.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-serialport-dev libgl-dev libvulkan-dev
  libbenchmark-dev
  clang libclang-rt-14-dev clang-format-14
  xvfb xauth xdotool imagemagick fonts-dejavu-core fonts-dejavu-extra
  librsvg2-bin dpkg-dev desktop-file-utils appstream lintian
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
