#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the optimised program and starts it. Without arguments it uses an attached USB serial
# instrument, or the simulated one when none is attached. Arguments go to the program as they are.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh run
cmake --preset release >/dev/null
cmake --build --preset release
if [ $# -eq 0 ] && ! compgen -G "/dev/ttyUSB*" >/dev/null && ! compgen -G "/dev/ttyACM*" >/dev/null; then
  set -- --demo
fi
exec build/release/app/orvivna "$@"
