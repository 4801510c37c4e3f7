#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the optimised program and its Debian package, checks what the package holds with
# desktop-file-validate, appstreamcli and lintian, then installs it with apt, runs the installed
# program and removes the package again, checking that none of its files is left.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
fail() {
  echo "package.sh: $*" >&2
  exit 1
}

cmake --preset release >/dev/null
cmake --build --preset release
rm -f build/release/orvivna_*.deb
cpack --preset deb
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/release/CMakeCache.txt)
deb=build/release/orvivna_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || fail "$deb was not built"
dpkg-deb --info "$deb" | sed -n '/^ Package:/,$p'

echo "== validators on the package's files =="
contents=$(mktemp -d)
trap 'rm -rf "$contents"' EXIT
dpkg-deb --extract "$deb" "$contents"
desktop-file-validate "$contents"/usr/share/applications/*.desktop
echo "desktop-file-validate: no findings"
appstreamcli validate --no-net "$contents"/usr/share/metainfo/*.metainfo.xml
lintian --fail-on error --display-info "$deb" | tee "$contents/lintian.txt"
# The programs carry the usual hardening (see cmake/OrviCompiler.cmake): any hardening tag fails.
if grep -q " hardening-" "$contents/lintian.txt"; then fail "lintian finds the programs without hardening"; fi

echo "== install, run, remove =="
if dpkg-query -W -f='${Status}' orvivna 2>/dev/null | grep -q "install ok installed"; then
  fail "orvivna is installed already; remove it first (apt-get purge orvivna)"
fi
trap 'rm -rf "$contents"; $sudo apt-get purge -y -qq orvivna >/dev/null 2>&1 || true' EXIT
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "./$deb"
installed=$(dpkg-query -L orvivna)
# The program creates its QApplication before it reads --version, so it needs a platform plugin even
# here, where there is no display.
shown=$(QT_QPA_PLATFORM=offscreen /usr/bin/orvivna --version)
[ "$shown" = "orvivna $version" ] || fail "/usr/bin/orvivna --version said '$shown'"
echo "$shown"
/usr/bin/orvivna-sim --help >/dev/null
mime=':application/x-touchstone-s1p:\*\.s1p$'
grep -q "$mime" /usr/share/mime/globs2 || fail "update-mime-database did not take the .s1p file type"
DEBIAN_FRONTEND=noninteractive $sudo apt-get purge -y -qq orvivna
if grep -q "$mime" /usr/share/mime/globs2; then fail "the .s1p file type is left after removal"; fi
left=$(while IFS= read -r path; do [ -f "$path" ] || [ -L "$path" ] && echo "$path"; done <<<"$installed" || true)
[ -z "$left" ] || fail "left after removal: $left"
echo "package.sh: built, validated, installed, ran and removed $deb"
