#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Windows serial layer, run: cross-builds the serial component, the core and the Windows serial
# test with MinGW-w64 (preset windows-cross), builds the simulator natively, and runs the test under
# Wine in a throw-away prefix inside the build folder, against the simulator on the pseudo-terminals
# that the prefix maps as COM ports. Ends with "N passed, N failed, N skipped"; exits non-zero on any
# failure.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh
scripts/deps.sh windows

cmake --preset ci >/dev/null
cmake --build --preset ci --target orvi-winsim
cmake --preset windows-cross >/dev/null
cmake --build --preset windows-cross

run=$PWD/build/windows-cross/wine-run
port=5      # the simulator answers here
vanishing=6 # the test hangs this one up mid-reply
missing=9   # mapped by nobody
export WINEPREFIX=$run/prefix WINEARCH=win64 WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=" # no Mono or Gecko installers: the test needs neither

sim_pid=""
cleanup() {
  if [ -n "$sim_pid" ]; then kill "$sim_pid" 2>/dev/null || true; fi
  wineserver -k >/dev/null 2>&1 || true
}
trap cleanup EXIT

rm -rf "$run"
mkdir -p "$run/ports"
echo "Wine prefix: $WINEPREFIX"
wineboot -i >"$run/wine.log" 2>&1
# Wine's serial driver maps the ports named under this key as a session starts, and lists them under
# HKLM\HARDWARE\DEVICEMAP\SERIALCOMM. The links stay put; the simulator renews what is behind them.
for n in $port $vanishing; do
  wine reg add 'HKLM\Software\Wine\Ports' /v "COM$n" /d "$run/ports/com$n" /f >>"$run/wine.log" 2>&1
  ln -sfn "$run/ports/com$n" "$WINEPREFIX/dosdevices/com$n"
done
wineserver -w

build/ci/tests/windows/orvi-winsim "$run/ports" $port $vanishing >"$run/winsim.out" 2>"$run/winsim.log" &
sim_pid=$!
for _ in $(seq 100); do
  grep -q '^listening ' "$run/winsim.out" && break
  sleep 0.1
done
control=$(awk '/^listening / {print $2}' "$run/winsim.out")
if [ -z "$control" ]; then
  cat "$run/winsim.log"
  echo "0 passed, 1 failed, 0 skipped"
  exit 1
fi

set +e
timeout 600 wine build/windows-cross/tests/windows/orvi-wintest.exe --control "$control" --port $port \
  --vanishing-port $vanishing --missing-port $missing 2>>"$run/wine.log" | tr -d '\r' | tee "$run/wintest.out"
status=${PIPESTATUS[0]}
set -e
last=$(tail -n 1 "$run/wintest.out")
if ! [[ "$last" =~ ^[0-9]+\ passed,\ [0-9]+\ failed,\ [0-9]+\ skipped$ ]]; then
  # Ended before its summary (a crash, the time limit): what it finished counts, the end fails.
  echo "orvi-wintest ended with status $status before its summary; Wine's log: $run/wine.log"
  echo "$(grep -c '^PASS ' "$run/wintest.out") passed, $(($(grep -c '^FAIL ' "$run/wintest.out") + 1)) failed," \
    "$(grep -c '^SKIP ' "$run/wintest.out") skipped"
  exit 1
fi
[ "$status" -eq 0 ] && [[ "$last" =~ \ 0\ failed, ]]
