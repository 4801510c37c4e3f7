#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks that widget sources show text from outside as plain text, builds with warnings as errors and
# runs every test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/plaintext-check.sh
cmake --preset ci >/dev/null
cmake --build --preset ci
ctest --preset ci
