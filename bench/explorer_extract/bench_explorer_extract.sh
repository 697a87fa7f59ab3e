#!/usr/bin/env bash
# Builds (once) the mixed and tiny-file zips of bench/extract in WORKDIR and a zip of 60,000
# tiny files in one folder, then times the window's Extract command against `arcprobe extract`
# on them: into another folder, into the folder the window shows (flat), and the tiny files
# chosen row by row ("Selected files").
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
flat=$work/flat-60000.zip
if [ ! -s "$flat" ]; then
  echo "making and packing 60,000 tiny files in one folder ..."
  rm -rf "$work/flat"
  mkdir -p "$work/flat"
  awk -v dir="$work/flat" 'BEGIN { srand(21);
    for (f = 0; f < 60000; f++) { name = dir "/f" f ".txt"; n = 20 + int(rand() * 380); s = "";
      while (length(s) < n) s = s "line " int(rand() * 100000) " of file " f "\n";
      printf "%s", substr(s, 1, n) > name; close(name) } }'
  (cd "$work/flat" && zip -q -r -6 "$flat" .)
  rm -rf "$work/flat"
fi
"$bench" "$arcprobe" "$work/mixed-$mb.zip" "$work/tiny-60000.zip" "shown:$flat" "selected:$work/tiny-60000.zip" "$rounds"
