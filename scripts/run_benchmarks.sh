#!/bin/sh
# Runs every benchmark executable of a build folder (default build/release), one after another.
# Each row is repeated (REPETITIONS, default 5) and reported as its median, so a noisy machine
# still gives steady comparisons; further arguments go to every executable.
set -e
BUILD="${1:-build/release}"
if [ $# -gt 0 ]; then shift; fi
REPETITIONS="${REPETITIONS:-5}"
for b in "$BUILD"/bench/keel_bench_*; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b" --benchmark_min_time=0.1 --benchmark_repetitions="$REPETITIONS" \
    --benchmark_report_aggregates_only=true "$@"
done
