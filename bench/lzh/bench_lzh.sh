#!/usr/bin/env bash
# Whole-process wall time of `arcprobe test` against `lhasa t` and `7zz t` on one -lh5- archive
# (jlha, ~80 MB of text and system files, built once in the work folder). The three run
# interleaved round by round; every exit status is checked; medians with min-max and ratios.
#   bench_lzh.sh ARCPROBE WORKDIR [ROUNDS]
set -euo pipefail
arcprobe=${1:?usage: bench_lzh.sh ARCPROBE WORKDIR [ROUNDS]}
work=${2:?usage: bench_lzh.sh ARCPROBE WORKDIR [ROUNDS]}
rounds=${3:-7}
for t in jlha lhasa 7zz; do command -v $t >/dev/null || { echo "missing peer tool: $t" >&2; exit 1; }; done
mkdir -p "$work"
archive=$work/corpus-lh5.lzh
if [ ! -s "$archive" ]; then
  mkdir -p "$work/corpus"
  # Text (man pages and documentation, uncompressed) and binaries, in a fixed order.
  find /usr/share/doc /usr/lib/x86_64-linux-gnu -xdev -type f -size -8M -readable -printf '%s %p\n' 2>/dev/null |
    LC_ALL=C sort -k2 | awk -v limit=$((80 * 1024 * 1024)) 'total >= limit { exit } { total += $1; sub(/^[0-9]+ /, ""); print }' |
    while read -r f; do cat "$f"; done > "$work/corpus/data.bin" || true
  (cd "$work/corpus" && jlha a1o5q "$archive" data.bin >/dev/null)
fi
echo "archive: $archive ($(($(stat -c %s "$archive") / 1024 / 1024)) MB packed, $(($(stat -c %s "$work/corpus/data.bin") / 1024 / 1024)) MB unpacked)"

. "$(dirname "${BASH_SOURCE[0]}")/../timing.sh"
for ((r = 0; r < rounds; r++)); do
  run arcprobe "$arcprobe" test "$archive"
  run lhasa lhasa t "$archive"
  run 7zz 7zz t -bd "$archive"
done
read -r ours omin omax <<<"$(stats arcprobe)"
for peer in lhasa 7zz; do
  read -r m mn mx <<<"$(stats $peer)"
  printf '%-8s median %.3f s (%.3f-%.3f)   arcprobe median %.3f s (%.3f-%.3f)   ratio arcprobe/%s %.2f\n' \
    "$peer" "$m" "$mn" "$mx" "$ours" "$omin" "$omax" "$peer" "$(echo "$ours $m" | awk '{ print $1 / $2 }')"
done
