#!/bin/bash
# The zip library's rewrites of an existing archive against zip, interleaved run by run: delete 1%
# of the entries (zip -d), freshen after touching 1% of the files (zip -f) and update after
# touching 1% and adding 1% new files (zip -u), on archives of 1,000 and 10,000 entries made by
# zip from generated text files (the same archive for both). Prints medians with min-max, the
# time ratio ours/zip and the sizes of the results.
#   bench_ziplib.sh ZIPPROBE WORKDIR [RUNS] [COUNTS...]
set -eu
ZIPPROBE=$(realpath "$1")
W=$2
RUNS=${3:-7}
shift $(($# < 3 ? $# : 3))
COUNTS=("$@")
[ ${#COUNTS[@]} -gt 0 ] || COUNTS=(1000 10000)
source "$(dirname "$0")/../timing.sh"
command -v zip >/dev/null || { echo "missing peer tool: zip"; exit 1; }

mkdir -p "$W"
W=$(cd "$W" && pwd)
cd "$W"
size() { stat -c %s "$1"; }
row() {  # NAME OURS PEER
  local o p
  o=$(stats "$2")
  p=$(stats "$3")
  echo "$1: ours $o  zip $p  (median min max, s)  ratio $(echo "$o $p" | awk '{ printf "%.2f", $1 / $4 }')"
}

for n in "${COUNTS[@]}"; do
  T=tree$n
  if [ ! -f "$T.done" ]; then
    rm -rf "$T"
    # n files of 0.5-8 KB in folders of 100, text that deflates like source code.
    awk -v n="$n" -v t="$T" 'BEGIN {
      for (i = 0; i < n; i++) {
        d = sprintf("%s/d%03d", t, int(i / 100)); f = sprintf("%s/f%05d.txt", d, i)
        if (i % 100 == 0) system("mkdir -p " d)
        lines = 10 + (i * 7919) % 150
        for (l = 0; l < lines; l++) printf "line %d of file %d: value = %d; /* %s */\n", l, i, (i * l) % 977, (l % 3 ? "ok" : "check") >f
        close(f)
      } }'
    touch -d '2024-01-01 00:00' $(find "$T" -type f)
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
    run "del_ours$n" "$ZIPPROBE" delete ours.zip "${names[@]}"
    run "del_peer$n" zip -q -d peer.zip "${names[@]}"
  done
  row "delete 1% of $n" "del_ours$n" "del_peer$n"
  echo "  sizes: ours $(size ours.zip)  zip $(size peer.zip)  entries: ours $(unzip -Z1 ours.zip | wc -l)  zip $(unzip -Z1 peer.zip | wc -l)"

  for i in $(seq "$RUNS"); do
    cp "base$n.zip" ours.zip
    cp "base$n.zip" peer.zip
    run "fresh_ours$n" "$ZIPPROBE" freshen ours.zip --paths --recurse "$T"
    run "fresh_peer$n" zip -q -f -r peer.zip "$T"
  done
  row "freshen 1% of $n" "fresh_ours$n" "fresh_peer$n"
  echo "  sizes: ours $(size ours.zip)  zip $(size peer.zip)"

  # 1% new files beside the touched ones.
  sed 's/\.txt$/.new/' "touched$n.txt" | while read -r f; do echo "new file $f" >"$f"; done
  for i in $(seq "$RUNS"); do
    cp "base$n.zip" ours.zip
    cp "base$n.zip" peer.zip
    run "upd_ours$n" "$ZIPPROBE" update ours.zip --paths --recurse "$T"
    run "upd_peer$n" zip -q -u -r peer.zip "$T"
  done
  row "update 1% of $n (+1% new)" "upd_ours$n" "upd_peer$n"
  echo "  sizes: ours $(size ours.zip)  zip $(size peer.zip)  entries: ours $(unzip -Z1 ours.zip | wc -l)  zip $(unzip -Z1 peer.zip | wc -l)"
  find "$T" -name '*.new' -delete
  unzip -tq ours.zip >/dev/null || { echo "our archive does not test"; exit 1; }
done
