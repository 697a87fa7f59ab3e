#!/usr/bin/env bash
# Compresses one ~50 MB corpus with `arcprobe lha-add -m5` (our -lh5-), `jlha a` (-lh5-) and
# `gzip -6`, interleaved round by round; prints median wall times with min-max, the packed
# sizes, and our speed and size as ratios of jlha's. Then our -lh1- (speed and ratio only) and
# the peak memory of each writer.
#   bench_lha_write.sh ARCPROBE WORKDIR [ROUNDS] [MEGABYTES]
set -euo pipefail
arcprobe=${1:?usage: bench_lha_write.sh ARCPROBE WORKDIR [ROUNDS] [MEGABYTES]}
work=${2:?usage: bench_lha_write.sh ARCPROBE WORKDIR [ROUNDS] [MEGABYTES]}
rounds=${3:-5}
mb=${4:-50}
mkdir -p "$work"
corpus=$work/corpus-$mb.bin

if [ ! -s "$corpus" ]; then
  # Headers, documentation and libraries in a fixed order, cut to size: text and binary mixed.
  find /usr/include /usr/share/doc /usr/lib/x86_64-linux-gnu -xdev -type f -readable -size -8M 2>/dev/null |
    LC_ALL=C sort | tar -cf - -T - 2>/dev/null | head -c $((mb * 1000 * 1000)) >"$corpus" || true
fi
size=$(stat -c %s "$corpus")
echo "corpus: $corpus ($size bytes)"

run() {  # run NAME OUTFILE COMMAND...: wall seconds on stdout; fails the bench on a bad exit
  local name=$1 out=$2 s e
  shift 2
  rm -f "$out"
  s=$(date +%s.%N)
  if ! "$@" >/dev/null 2>"$work/$name.err"; then
    echo "$name failed:" >&2
    cat "$work/$name.err" >&2
    exit 1
  fi
  e=$(date +%s.%N)
  [ -s "$out" ] || { echo "$name wrote nothing" >&2; exit 1; }
  echo "$s $e" | awk '{ printf "%.4f\n", $2 - $1 }'
}

cd "$work"
ln -sf "$corpus" corpus.bin
declare -A times
for r in $(seq "$rounds"); do
  times[ours]+="$(run ours ours.lzh "$arcprobe" lha-add -l1 -m5 ours.lzh corpus.bin) "
  times[jlha]+="$(run jlha jlha.lzh jlha aq jlha.lzh corpus.bin) "
  times[gzip]+="$(run gzip corpus.bin.gz gzip -6 -k -f corpus.bin) "
  times[lh1]+="$(run lh1 lh1.lzh "$arcprobe" lha-add -l1 -m1 lh1.lzh corpus.bin) "
done
# Our archives must be sound for the numbers to mean anything.
lhasa t ours.lzh >/dev/null || { echo "lhasa rejects our -lh5- archive" >&2; exit 1; }
lhasa t lh1.lzh >/dev/null || { echo "lhasa rejects our -lh1- archive" >&2; exit 1; }
lhasa v jlha.lzh | grep -q -- -lh5- || { echo "jlha did not write -lh5-" >&2; exit 1; }

stats() {  # median min max of a list of numbers
  tr ' ' '\n' <<<"$1" | grep . | sort -g | awk '{ v[NR] = $1 } END {
    m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; printf "%.3f %.3f %.3f", m, v[1], v[NR] }'
}
read -r om omin omax <<<"$(stats "${times[ours]}")"
read -r jm jmin jmax <<<"$(stats "${times[jlha]}")"
read -r gm gmin gmax <<<"$(stats "${times[gzip]}")"
read -r lm lmin lmax <<<"$(stats "${times[lh1]}")"
os=$(stat -c %s ours.lzh) js=$(stat -c %s jlha.lzh) gs=$(stat -c %s corpus.bin.gz) ls=$(stat -c %s lh1.lzh)
echo "$rounds rounds, median (min-max) seconds, packed bytes"
printf 'ours -lh5-   %7.3f (%.3f-%.3f)  %10d\n' "$om" "$omin" "$omax" "$os"
printf 'jlha -lh5-   %7.3f (%.3f-%.3f)  %10d\n' "$jm" "$jmin" "$jmax" "$js"
printf 'gzip -6      %7.3f (%.3f-%.3f)  %10d\n' "$gm" "$gmin" "$gmax" "$gs"
printf 'ours -lh1-   %7.3f (%.3f-%.3f)  %10d\n' "$lm" "$lmin" "$lmax" "$ls"
awk -v om="$om" -v jm="$jm" -v gm="$gm" -v os="$os" -v js="$js" -v gs="$gs" -v lm="$lm" -v ls="$ls" -v n="$size" 'BEGIN {
  printf "speed: ours/jlha %.2fx faster, ours/gzip %.2fx   size: ours/jlha %.4f, ours/gzip %.4f\n", jm / om, gm / om, os / js, os / gs
  printf "-lh1-: %.1f MB/s, %.1f%% of the input; -lh5-: %.1f MB/s, %.1f%%\n", n / lm / 1e6, 100 * ls / n, n / om / 1e6, 100 * os / n
}'
if command -v /usr/bin/time >/dev/null; then
  for w in "ours $arcprobe lha-add -l1 -m5 mem.lzh corpus.bin" "jlha jlha aq mem.lzh corpus.bin"; do
    set -- $w
    name=$1
    shift
    rm -f mem.lzh
    /usr/bin/time -f "%M" -o mem.txt "$@" >/dev/null 2>&1
    echo "peak memory $name: $(cat mem.txt) KB"
  done
fi
