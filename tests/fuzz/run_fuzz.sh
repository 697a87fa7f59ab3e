#!/usr/bin/env bash
# Runs one fuzz target for a bounded time, starting from its kept corpus. New inputs go to a
# working corpus in the build folder; crash inputs to CRASH_DIR (copy them into the kept
# corpus once fixed, so `make test` replays them). Nothing is written to /tmp.
# usage: run_fuzz.sh TARGET_BINARY WORK_CORPUS SECONDS KEPT_CORPUS CRASH_DIR
set -euo pipefail
bin=$1 work=$2 seconds=$3 kept=$4 crashes=$5
mkdir -p "$work" "$crashes"
workdir=$(mktemp -d "$(dirname "$work")/run.XXXXXX")
trap 'rm -rf "$workdir"' EXIT
cd "$workdir"
export TMPDIR="$workdir"
"$bin" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=4096 -print_final_stats=1 \
  -artifact_prefix="$crashes/" "$work" "$kept"
