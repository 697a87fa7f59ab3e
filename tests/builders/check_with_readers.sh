#!/bin/bash
# Checks the test encoders' output with independent ZIP readers:
#   check_with_readers.sh MAKE_LEGACY_ZIP SOURCE_DIR WORK_DIR
# unzip (Info-ZIP) and 7zz must accept every shrunk and imploded entry; no reader here takes the
# reduced methods (unzip is built without them, 7zz and lsar refuse them), so those are covered by
# hand-made streams in the engine tests instead.
set -eu
tool=$1 src=$2 work=$3
rm -rf "$work" && mkdir -p "$work" && cd "$work"

# A fixed text of words made from a seed: whether unzip takes the partial-clear variants depends
# on the text, so no edit of the tree may change it.
awk 'BEGIN { srand(1); split("the of and to a in is it that for on with as this was by are be from or at an not " \
  "have engine entry file name size read write return if else while const std string int void", w, " ")
  n = 0; while (n < 200000) { line = ""; k = 3 + int(rand() * 9)
    for (i = 0; i < k; i++) line = line w[1 + int(rand() * 40)] " "
    line = line "\n"; printf "%s", line; n += length(line) } }' | head -c 200000 > text.txt
yes abcabcabcabcab | head -c 50000 > runs.txt || true
head -c 20000 /dev/zero > zeros.bin
seq 1 40000 | gzip -n -9 > noise.bin
for i in $(seq 300); do printf '\220\000\220\220\001\220'; done > marker.bin
printf a > one.txt
: > empty.txt
files="text.txt runs.txt zeros.bin noise.bin marker.bin one.txt empty.txt"

pack() {  # pack OUT.zip METHOD...
  local out=$1 args=()
  shift
  for m in "$@"; do for f in $files; do args+=("$m:$f"); done; done
  "$tool" "$out" "${args[@]}"
}
# Info-ZIP unzip takes partial clears only where its free-code search agrees (clears when the
# table fills, or rarely); 7zz takes every variant.
pack common.zip shrink shrink-c3000 implode4k implode8k implode4k-lit implode8k-lit \
  implode4k-flat implode8k-lit-flat
pack frequent.zip shrink-c100 shrink-c7

status=0
for t in unzip 7zz; do
  command -v $t >/dev/null || { echo "missing peer tool: $t (scripts/setup-deps.sh installs it)"; exit 1; }
done
unzip -tqq common.zip || { echo "unzip refused common.zip"; status=1; }
for z in common.zip frequent.zip; do
  7zz t "$z" >/dev/null || { echo "7zz refused $z"; status=1; }
done
[ $status = 0 ] && echo "independent readers accept the test encoders' output"
exit $status
