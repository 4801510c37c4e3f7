#!/usr/bin/env bash
# Fails when a C++ source differs from what clang-format-14 makes of it with the root .clang-format.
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
