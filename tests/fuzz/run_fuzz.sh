#!/usr/bin/env bash
# Runs one fuzz target for a bounded time on a fresh corpus seeded from the fixture archives.
# usage: run_fuzz.sh TARGET_BINARY CORPUS_DIR SECONDS FIXTURES_DIR [GLOB...]
set -euo pipefail
bin=$1 corpus=$2 seconds=$3 fixtures=$4
shift 4
rm -rf "$corpus"
mkdir -p "$corpus"
for glob in "$@"; do
  # Seeds above 1 MB only slow the fuzzer down.
  find "$fixtures" -type f -name "$glob" -size -1024k -exec cp -t "$corpus" {} + 2>/dev/null || true
done
exec "$bin" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=4096 -print_final_stats=1 "$corpus"
