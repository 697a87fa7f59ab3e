#!/bin/bash
# Checks the LZH-family test encoders' output with independent readers:
#   check_lzh_samples.sh MAKE_LZH_SAMPLES SOURCE_DIR WORK_DIR
# lhasa must accept every -lh1- entry; lsar every ZOO entry (stored, LZW, and an -lh5- stream
# made by jlha), each decoded and checked against its CRC-16.
set -eu
tool=$1 src=$2 work=$3
for t in lhasa jlha lsar; do
  command -v $t >/dev/null || { echo "missing peer tool: $t"; exit 1; }
done
rm -rf "$work" && mkdir -p "$work" && cd "$work"

cat "$src"/engine/*/*.cpp | head -c 150000 > text.txt
yes abcabcabcabcab | head -c 70000 > runs.txt || true
head -c 30000 /dev/zero > zeros.bin
seq 1 40000 | gzip -n -9 > noise.bin
printf a > one.txt
: > empty.txt
files="text.txt runs.txt zeros.bin noise.bin one.txt empty.txt"

"$tool" lh1 lh1.lzh $files
lhasa t lh1.lzh >/dev/null || { echo "lhasa refused lh1.lzh"; exit 1; }

jlha a0o5q lh5.lzh text.txt >/dev/null
"$tool" zoo sample.zoo lh5.lzh $files
lsar -t sample.zoo >/dev/null 2>&1 || { echo "lsar refused sample.zoo"; lsar -t sample.zoo; exit 1; }
# lsar -t decodes every entry and checks its CRC-16; it must report each of them as passed.
lsar -t sample.zoo 2>/dev/null | grep -q "^13 passed, 0 failed" || { echo "lsar did not pass every entry"; exit 1; }
