#!/usr/bin/env bash
# Runs every benchmark of the given build folder: the compiled ones, then the scripted ones.
set -euo pipefail
build=${1:-build}
for b in "$build"/bench/*/bench_*; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b"
done
echo "== bench_extract"
cmake --build "$build" --target bench_extract
echo "== bench_tiny_instructions"
cmake --build "$build" --target bench_tiny_instructions
echo "== bench_lzh"
cmake --build "$build" --target bench_lzh
echo "== bench_lha_write"
cmake --build "$build" --target bench_lha_write
echo "== bench_arj_arc"
cmake --build "$build" --target bench_arj_arc
echo "== bench_tar_gzip"
cmake --build "$build" --target bench_tar_gzip
echo "== bench_bh_write"
cmake --build "$build" --target bench_bh_write
echo "== bench_lha_update"
cmake --build "$build" --target bench_lha_update
echo "== bench_bh_jobs"
cmake --build "$build" --target bench_bh_jobs
