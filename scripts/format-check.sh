#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Fails when a C++ source differs from what clang-format-14 makes of it with the root .clang-format,
# or when a source, CMake file or script does not carry the project's licence line, or when a widget
# source could show text from outside as markup (scripts/plaintext-check.sh).
# With --fix, formats the sources in place instead.
set -euo pipefail
cd "$(dirname "$0")/.."

format=clang-format-14
mapfile -t sources < <(git ls-files '*.cpp' '*.h')
if [ "${1:-}" = "--fix" ]; then
  "$format" -i "${sources[@]}"
  exit 0
fi
"$format" --dry-run --Werror "${sources[@]}"
echo "format: ${#sources[@]} sources as clang-format-14 leaves them"

unlicensed=$(git ls-files '*.cpp' '*.h' 'CMakeLists.txt' '*/CMakeLists.txt' '*.cmake' '*.sh' .ci/run |
  xargs grep -L 'SPDX-License-Identifier: GPL-3.0-or-later' || true)
if [ -n "$unlicensed" ]; then
  echo "no SPDX-License-Identifier line in:" >&2
  echo "$unlicensed" >&2
  exit 1
fi
scripts/plaintext-check.sh
