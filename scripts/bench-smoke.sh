#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the benchmarks and runs every one once, briefly, so that a benchmark that no longer works
# fails here: by its exit code, or by an error it reports (a benchmark that gives up with
# SkipWithError leaves the exit code at 0, so each program's JSON report is read for it). The
# figures of such a run mean nothing; docs/benchmarks.md says how to measure.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset bench >/dev/null
cmake --build --preset bench

mapfile -t programs < <(find build/bench/bench -type f -name 'bench_*' -executable | sort)
if [ ${#programs[@]} -eq 0 ]; then
  echo "bench-smoke: no benchmark program was built" >&2
  exit 1
fi

reports=$(mktemp -d)
trap 'rm -rf "$reports"' EXIT
# Benchmarks that fix their own counts take their shortest run with this set.
export ORVI_BENCH_ONCE=1

failed=()
for program in "${programs[@]}"; do
  name=$(basename "$program")
  report="$reports/$name.json"
  echo "-- $name"
  status=0
  # Google Benchmark 1.7 takes the minimum time as seconds without a unit.
  timeout 600 "$program" --benchmark_min_time=0.01 --benchmark_out="$report" \
    --benchmark_out_format=json || status=$?
  if [ "$status" -ne 0 ]; then
    echo "bench-smoke: $name exited with $status" >&2
    failed+=("$name")
  elif ! grep -q '"run_name"' "$report"; then
    echo "bench-smoke: $name ran no benchmark" >&2
    failed+=("$name")
  elif grep -q '"error_occurred": true' "$report"; then
    echo "bench-smoke: $name reported an error:" >&2
    grep -A1 '"error_occurred": true' "$report" | grep '"error_message"' >&2 || true
    failed+=("$name")
  fi
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "bench-smoke: ${#failed[@]} of ${#programs[@]} failed: ${failed[*]}" >&2
  exit 1
fi
echo "bench-smoke: ${#programs[@]} benchmark programs ran, none reported an error"
