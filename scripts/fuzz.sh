#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the fuzz targets (preset "fuzz": clang++ with libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer, no Qt) and runs each for SECONDS (default 30) from its corpus in
# fuzz/corpus/<target>/. Fails on a crash, a failed check, a sanitizer report, a hang or a leak.
# New inputs go to build/fuzz/corpus/<target>/, failing ones to build/fuzz/artifacts/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-30}"
targets=(fuzz_conversion fuzz_linebuffer fuzz_sweepfiles fuzz_calibrationfile fuzz_cablelist fuzz_scpi)

scripts/deps.sh
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target "${targets[@]}"

export ASAN_OPTIONS="abort_on_error=1:detect_leaks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
mkdir -p build/fuzz/artifacts
status=0
for t in "${targets[@]}"; do
  mkdir -p "build/fuzz/corpus/$t"
  echo "== $t: ${seconds} s =="
  # A whole 4000-point sweep is 16000 sample bytes after the settings.
  max_len=4096
  [ "$t" = fuzz_conversion ] && max_len=16400
  if ! "build/fuzz/fuzz/$t" -max_total_time="$seconds" -timeout=10 -max_len="$max_len" -print_final_stats=1 \
      -artifact_prefix="build/fuzz/artifacts/$t-" "build/fuzz/corpus/$t" "fuzz/corpus/$t" 2>"build/fuzz/$t.log"; then
    tail -n 40 "build/fuzz/$t.log"
    echo "$t FAILED; the input is in build/fuzz/artifacts/ (rerun: build/fuzz/fuzz/$t <file>)"
    status=1
  else
    grep -E "^(stat::number_of_executed_units|stat::peak_rss_mb|Done)" "build/fuzz/$t.log" || true
  fi
done
exit $status
