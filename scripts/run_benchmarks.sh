#!/bin/sh
# Runs every benchmark executable of a build folder (default build/release), one after another.
set -e
BUILD="${1:-build/release}"
for b in "$BUILD"/bench/keel_bench_*; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b" --benchmark_min_time=0.2
done
