#!/usr/bin/env bash
# Whole-process wall time, ours and the peers interleaved round by round, every exit status
# checked; medians with min-max and the ratios of the medians (peer time / our time, so above 1
# means we are faster):
#   GZIP (~100 MB of text and binaries, gzip -6): arcprobe test   vs gzip -dc, libdeflate-gunzip -c
#                                                 (all three decode and check the CRC; output discarded)
#   TAR, many small files (/usr/include):         arcprobe extract vs tar -xf
#   TAR, one big file (the GZIP data):            arcprobe extract vs tar -xf
#   TAR, 60,000 tiny files (5-25 bytes, 60 folders): arcprobe extract vs tar -xf
#   bench_tar_gzip.sh ARCPROBE WORKDIR [ROUNDS] [gzip|tar]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
arcprobe=$(readlink -f "${1:?usage: bench_tar_gzip.sh ARCPROBE WORKDIR [ROUNDS] [gzip|tar]}")
work=${2:?usage: bench_tar_gzip.sh ARCPROBE WORKDIR [ROUNDS] [gzip|tar]}
rounds=${3:-7}
only=${4:-}
for t in gzip libdeflate-gunzip tar; do command -v $t >/dev/null || { echo "missing peer tool: $t" >&2; exit 1; }; done
mkdir -p "$work"
work=$(readlink -f "$work")
cd "$work"

if [ ! -s data.bin ]; then
  find /usr/share/doc /usr/lib/x86_64-linux-gnu -xdev -type f -size -8M -readable -printf '%s %p\n' 2>/dev/null |
    LC_ALL=C sort -k2 | awk -v limit=$((100 * 1024 * 1024)) 'total >= limit { exit } { total += $1; sub(/^[0-9]+ /, ""); print }' |
    while read -r f; do cat "$f"; done >data.bin || true
fi
[ -s data.gz ] || gzip -6 -c data.bin >data.gz
# Regular files only: links would be passed over with a warning, which fails the run.
[ -s many.tar ] || { find /usr/include -xdev -type f -readable | LC_ALL=C sort >many.list; tar -cf many.tar -T many.list 2>/dev/null; }
[ -s big.tar ] || tar -cf big.tar data.bin
if [ ! -s tiny.tar ]; then
  # The same names and contents in every run.
  rm -rf tiny && mkdir tiny
  (cd tiny && awk 'BEGIN { for (i = 0; i < 60000; i++) { d = sprintf("d%02d", int(i / 1000)); if (i % 1000 == 0) system("mkdir " d)
     f = sprintf("%s/f%05d.txt", d, i); printf "%s", substr("line " i " of the tiny files set ....", 1, 5 + i % 21) > f; close(f) } }')
  (cd tiny && find . -type f | LC_ALL=C sort | tar -cf ../tiny.tar -T -)
  rm -rf tiny
fi

. "$here/../timing.sh"
report() {  # report OURS PEER...
  local ours=$1
  shift
  read -r m mn mx <<<"$(stats "$ours")"
  printf '  %-22s median %.3f s (%.3f-%.3f)\n' "$ours" "$m" "$mn" "$mx"
  for peer in "$@"; do
    read -r pm pmn pmx <<<"$(stats "$peer")"
    printf '  %-22s median %.3f s (%.3f-%.3f)   %s/ours %.2f (min-max rounds %.2f-%.2f)\n' "$peer" "$pm" "$pmn" "$pmx" \
      "$peer" "$(echo "$pm $m" | awk '{ print $1 / $2 }')" "$(echo "$pmn $mx" | awk '{ print $1 / $2 }')" \
      "$(echo "$pmx $mn" | awk '{ print $1 / $2 }')"
  done
}
# Each run starts from an empty target with nothing left to write back from the run before.
fresh() { rm -rf "$work/out"; mkdir -p "$work/out"; sync; }
tar_ours() { "$arcprobe" extract "$1" "$work/out"; }
tar_peer() { tar -xf "$1" -C "$work/out"; }

if [ "$only" != tar ]; then
  for ((r = 0; r < rounds; r++)); do
    run "arcprobe test" "$arcprobe" test data.gz
    run "gzip -dc" gzip -dc data.gz
    run "libdeflate-gunzip -c" libdeflate-gunzip -c data.gz
  done
  echo "GZIP data.gz ($(($(stat -c %s data.gz) / 1024 / 1024)) MB packed, $(($(stat -c %s data.bin) / 1024 / 1024)) MB unpacked, $rounds rounds)"
  report "arcprobe test" "gzip -dc" "libdeflate-gunzip -c"
fi
if [ "$only" != gzip ]; then
  for archive in many.tar big.tar tiny.tar; do
    for ((r = 0; r < rounds; r++)); do
      fresh
      run "arcprobe extract $archive" tar_ours $archive
      fresh
      run "tar -xf $archive" tar_peer $archive
    done
    fresh
    echo "TAR $archive ($(($(stat -c %s $archive) / 1024 / 1024)) MB, $(tar -tf $archive | wc -l) entries, $rounds rounds)"
    report "arcprobe extract $archive" "tar -xf $archive"
  done
  rm -rf "$work/out"
fi
