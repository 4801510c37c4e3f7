#!/usr/bin/env bash
# Builds the optimised program and starts it; with no instrument attached it uses the simulator.
# Extra arguments go to the program (e.g. --port /dev/ttyUSB0 instead of the demo).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake --preset release >/dev/null
cmake --build --preset release
if [ $# -eq 0 ]; then set -- --demo; fi
exec build/release/app/orvivna "$@"
