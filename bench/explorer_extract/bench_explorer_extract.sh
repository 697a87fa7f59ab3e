#!/usr/bin/env bash
# Builds (once) the mixed and tiny-file zips of bench/extract in WORKDIR, then times the
# window's Extract command against `arcprobe extract` on them.
#   bench_explorer_extract.sh BENCH_BINARY ARCPROBE WORKDIR [MEGABYTES] [ROUNDS]
set -euo pipefail
bench=${1:?usage: bench_explorer_extract.sh BENCH_BINARY ARCPROBE WORKDIR [MEGABYTES] [ROUNDS]}
arcprobe=${2:?usage: bench_explorer_extract.sh BENCH_BINARY ARCPROBE WORKDIR [MEGABYTES] [ROUNDS]}
work=${3:?usage: bench_explorer_extract.sh BENCH_BINARY ARCPROBE WORKDIR [MEGABYTES] [ROUNDS]}
mb=${4:-200}
rounds=${5:-7}
# The fixtures only: no row of that benchmark runs.
BENCH_EXTRACT_ONLY=none bash "$(dirname "${BASH_SOURCE[0]}")/../extract/bench_extract.sh" "$arcprobe" "$work" "$mb" 1 >/dev/null
work=$(cd "$work" && pwd)
"$bench" "$arcprobe" "$work/mixed-$mb.zip" "$work/tiny-60000.zip" "$rounds"
