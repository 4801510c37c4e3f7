#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian 12 packages that are missing from a set:
#   scripts/deps.sh run       building the optimised program and running it
#   scripts/deps.sh           everything: the above, and testing, the sanitizers, fuzzing, benchmarks,
#                             formatting and packaging (tests and CI)
#   scripts/deps.sh windows   the Windows cross build and its test under Wine, so that the usual build
#                             does not carry them
# Runs as root, or as a normal user through sudo.
set -euo pipefail

# The program's build: Qt, and rsvg-convert for the icons the build makes; the fonts the window's
# read-outs are laid out for.
run=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-serialport-dev libgl-dev libvulkan-dev
  librsvg2-bin fonts-dejavu-core fonts-dejavu-extra
)

case "${1:-}" in
  run)
    packages=("${run[@]}") ;;
  "")
    packages=(
      "${run[@]}"
      libbenchmark-dev
      clang libclang-rt-14-dev clang-format-14
      xvfb xauth xdotool imagemagick
      python3-pyvisa python3-pyvisa-py
      dpkg-dev desktop-file-utils appstream lintian devscripts
    ) ;;
  windows)
    # MinGW-w64 with the posix thread model (std::thread); Wine 8 to run the result.
    packages=(g++-mingw-w64-x86-64-posix wine wine64) ;;
  *)
    echo "usage: scripts/deps.sh [run|windows]" >&2
    exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
echo "Installing: ${missing[*]}"
# Another installation may hold the package lock for a while; wait for it rather than fail.
$sudo apt-get -o DPkg::Lock::Timeout=600 update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}"
