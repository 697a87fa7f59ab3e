#!/usr/bin/env bash
# Packs folders of 6,000, 20,000 and 60,000 tiny files (5 to 25 bytes each) with our BH writer
# (`arcprobe bh-add`) and with `jlha a`, interleaved round by round; prints the median wall
# time with min-max of each, ours as a ratio of jlha's, and ours per thousand files (flat when
# the writer is linear in the number of entries).
#   bench_bh_write.sh ARCPROBE WORKDIR [ROUNDS] [COUNTS...]
set -euo pipefail
arcprobe=${1:?usage: bench_bh_write.sh ARCPROBE WORKDIR [ROUNDS] [COUNTS...]}
work=${2:?usage: bench_bh_write.sh ARCPROBE WORKDIR [ROUNDS] [COUNTS...]}
rounds=${3:-5}
shift $(( $# < 3 ? $# : 3 ))
counts=("$@")
[ ${#counts[@]} -gt 0 ] || counts=(6000 20000 60000)
source "$(dirname "${BASH_SOURCE[0]}")/../timing.sh"
for tool in jlha lhasa; do command -v $tool >/dev/null || { echo "$tool is missing" >&2; exit 1; }; done
mkdir -p "$work"
work=$(cd "$work" && pwd)

echo "rounds: $rounds; median (min-max) seconds"
for n in "${counts[@]}"; do
  src=$work/src-$n
  if [ ! -d "$src" ] || [ "$(find "$src" -type f | wc -l)" -ne "$n" ]; then
    rm -rf "$src" && mkdir -p "$src"
    # Same names and contents in every run.
    (cd "$src" && awk -v n="$n" 'BEGIN { for (i = 0; i < n; i++) { f = sprintf("f%05d.txt", i)
       printf "%s", substr("line " i " of the tiny files set ....", 1, 5 + i % 21) > f; close(f) } }')
  fi
  unset 'times[ours]' 'times[jlha]'
  for r in $(seq "$rounds"); do
    rm -f "$work/ours.bh" "$work/jlha.lzh"
    run ours "$arcprobe" bh-add "-C$src" "$work/ours.bh" '*.*'
    run jlha bash -c 'cd "$1" && jlha aq "$2" f*.txt' _ "$src" "$work/jlha.lzh"
  done
  # Both archives hold every file, or the times mean nothing.
  got=$("$arcprobe" list "$work/ours.bh" | wc -l)
  [ "$got" -eq "$n" ] || { echo "ours holds $got of $n files" >&2; exit 1; }
  got=$(lhasa l "$work/jlha.lzh" | grep -c 'f[0-9]*\.txt')
  [ "$got" -eq "$n" ] || { echo "jlha's archive holds $got of $n files" >&2; exit 1; }
  read -r om omin omax <<<"$(stats ours)"
  read -r jm jmin jmax <<<"$(stats jlha)"
  awk -v n="$n" -v om="$om" -v omin="$omin" -v omax="$omax" -v jm="$jm" -v jmin="$jmin" -v jmax="$jmax" 'BEGIN {
    printf "%6d files  ours %7.3f (%.3f-%.3f)  jlha %7.3f (%.3f-%.3f)  ours/jlha %.2fx  ours %.1f ms per 1000 files\n",
      n, om, omin, omax, jm, jmin, jmax, om / jm, 1e6 * om / n }'
done
