#!/bin/bash
# The zip library's rewrites of an existing archive against zip, interleaved run by run: delete 1%
# of the entries (zip -d), freshen after touching 1% of the files (zip -f) and update after
# touching 1% and adding 1% new files (zip -u), on archives of 1,000 to 300,000 entries made by
# zip from generated text files (the same archive for both; from 65,536 entries on it has ZIP64
# end records). Prints medians with min-max, the ratio of the medians ours/zip with the min-max
# of the rounds' ratios, our time per entry, peak memory (median of the rounds), the sizes of the
# results, and whether our delete gave zip -d's bytes.
#   [MAKE_TREE=make_tree] bench_ziplib.sh ZIPPROBE WORKDIR [RUNS] [COUNTS...]
set -eu
ZIPPROBE=$(realpath "$1")
W=$2
RUNS=${3:-7}
shift $(($# < 3 ? $# : 3))
COUNTS=("$@")
[ ${#COUNTS[@]} -gt 0 ] || COUNTS=(1000 10000 100000 300000)
source "$(dirname "$0")/../timing.sh"
command -v zip >/dev/null || { echo "missing peer tool: zip"; exit 1; }

mkdir -p "$W"
W=$(cd "$W" && pwd)
cd "$W"
size() { stat -c %s "$1"; }
declare -A rss cpu
# One timed run; its peak resident size (KB) and processor time (user + system, s) are added to
# NAME's lists too: on a busy machine the wall time mostly waits.
run_rss() {
  local name=$1
  shift
  run "$name" /usr/bin/time -f "%M %U %S" -o "$W/rss.txt" "$@"
  read -r kb user sys < <(tail -n 1 "$W/rss.txt")
  rss[$name]+="$kb "
  cpu[$name]+="$(echo "$user $sys" | awk '{ print $1 + $2 }') "
}
median() { tr ' ' '\n' | grep . | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
row() {  # LABEL OURS PEER ENTRIES
  local o p r
  o=$(stats "$2")
  p=$(stats "$3")
  # The rounds' own ratios (the runs are interleaved, so round i of each saw the same load).
  r=$(paste <(echo "${times[$2]}" | tr ' ' '\n' | grep .) <(echo "${times[$3]}" | tr ' ' '\n' | grep .) |
      awk '{ q = $1 / $2; if (NR == 1 || q < lo) lo = q; if (NR == 1 || q > hi) hi = q } END { printf "%.2f-%.2f", lo, hi }')
  echo "$1: ours $o  zip $p  (median min max, s)  ratio $(echo "$o $p" | awk '{ printf "%.2f", $1 / $4 }') ($r)" \
       " ours $(echo "$o $4" | awk '{ printf "%.1f", $1 * 1e6 / $4 }') us/entry"
  local oc pc
  oc=$(echo "${cpu[$2]}" | median)
  pc=$(echo "${cpu[$3]}" | median)
  echo "  processor time (median): ours $oc s  zip $pc s  ratio $(echo "$oc $pc" | awk '{ printf "%.2f", ($2 > 0 ? $1 / $2 : 0) }')" \
       " ours $(echo "$oc $4" | awk '{ printf "%.1f", $1 * 1e6 / $2 }') us/entry" \
       " peak RSS ours $(echo "${rss[$2]}" | median) KB  zip $(echo "${rss[$3]}" | median) KB"
}

for n in "${COUNTS[@]}"; do
  T=tree$n
  if [ ! -f "$T.done" ]; then
    rm -rf "$T"
    # n files of 0.5-8 KB in folders of 100, text that deflates like source code ($MAKE_TREE
    # writes the same files as this script, quicker).
    if [ -n "${MAKE_TREE:-}" ]; then
      "$MAKE_TREE" "$T" "$n"
    else
      awk -v n="$n" -v t="$T" 'BEGIN {
        for (i = 0; i < n; i++) {
          d = sprintf("%s/d%03d", t, int(i / 100)); f = sprintf("%s/f%05d.txt", d, i)
          if (i % 100 == 0) system("mkdir -p " d)
          lines = 10 + (i * 7919) % 150
          for (l = 0; l < lines; l++) printf "line %d of file %d: value = %d; /* %s */\n", l, i, (i * l) % 977, (l % 3 ? "ok" : "check") >f
          close(f)
        } }'
    fi
    find "$T" -type f -exec touch -d '2024-01-01 00:00' {} +
    zip -q -r -6 "base$n.zip" "$T"
    touch "$T.done"
  fi
  find "$T" -type f | sort >"files$n.txt"
  awk 'NR % 100 == 1' "files$n.txt" >"touched$n.txt"
  xargs touch <"touched$n.txt"   # newer than their entries in base$n.zip, in every round
  echo "$n entries: base archive $(size base$n.zip) bytes"

  mapfile -t names <"touched$n.txt"
  for i in $(seq "$RUNS"); do
    cp "base$n.zip" ours.zip
    cp "base$n.zip" peer.zip
    run_rss "del_ours$n" "$ZIPPROBE" delete ours.zip "${names[@]}"
    run_rss "del_peer$n" zip -q -d peer.zip "${names[@]}"
  done
  row "delete 1% of $n" "del_ours$n" "del_peer$n" "$n"
  echo "  sizes: ours $(size ours.zip)  zip $(size peer.zip)  entries: ours $(unzip -Z1 ours.zip | wc -l)  zip $(unzip -Z1 peer.zip | wc -l)" \
       " bytes: $(cmp -s ours.zip peer.zip && echo "the same as zip -d" || echo DIFFERENT)"

  for i in $(seq "$RUNS"); do
    cp "base$n.zip" ours.zip
    cp "base$n.zip" peer.zip
    run_rss "fresh_ours$n" "$ZIPPROBE" freshen ours.zip --paths --recurse "$T"
    run_rss "fresh_peer$n" zip -q -f -r peer.zip "$T"
  done
  row "freshen 1% of $n" "fresh_ours$n" "fresh_peer$n" "$n"
  echo "  sizes: ours $(size ours.zip)  zip $(size peer.zip)"

  # 1% new files beside the touched ones.
  sed 's/\.txt$/.new/' "touched$n.txt" | while read -r f; do echo "new file $f" >"$f"; done
  for i in $(seq "$RUNS"); do
    cp "base$n.zip" ours.zip
    cp "base$n.zip" peer.zip
    run_rss "upd_ours$n" "$ZIPPROBE" update ours.zip --paths --recurse "$T"
    run_rss "upd_peer$n" zip -q -u -r peer.zip "$T"
  done
  row "update 1% of $n (+1% new)" "upd_ours$n" "upd_peer$n" "$n"
  echo "  sizes: ours $(size ours.zip)  zip $(size peer.zip)  entries: ours $(unzip -Z1 ours.zip | wc -l)  zip $(unzip -Z1 peer.zip | wc -l)"
  find "$T" -name '*.new' -delete
  unzip -tq ours.zip >/dev/null || { echo "our archive does not test"; exit 1; }
  7zz t ours.zip >/dev/null || { echo "our archive does not test with 7zz"; exit 1; }
done
