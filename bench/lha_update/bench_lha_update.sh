#!/bin/bash
# Update jobs of LHA archives as they grow: for each size, a tree of that many small files is
# packed once by us (`jobprobe add`) and once by jlha (`jlha a`); then 10 files change and 10 are
# new, and each round updates a fresh copy of each archive, ours (`jobprobe update`) and jlha's
# (`jlha u`) interleaved. Prints medians with min-max, the ratio ours/jlha, and how our time
# grows from one size to the next against the number of entries.
#   bench_lha_update.sh JOBPROBE WORKDIR [RUNS] [SIZES...]
set -euo pipefail
JOBPROBE=$(realpath "${1:?usage: bench_lha_update.sh JOBPROBE WORKDIR [RUNS] [SIZES...]}")
W=${2:?usage: bench_lha_update.sh JOBPROBE WORKDIR [RUNS] [SIZES...]}
RUNS=${3:-5}
shift $(($# < 3 ? $# : 3))
SIZES=("$@")
[ ${#SIZES[@]} -gt 0 ] || SIZES=(1000 10000 100000)
source "$(dirname "$0")/../timing.sh"
for tool in jlha lhasa; do command -v $tool >/dev/null || { echo "missing peer tool: $tool"; exit 1; }; done

mkdir -p "$W"
W=$(cd "$W" && pwd)
export QT_QPA_PLATFORM=offscreen PARCELON_HOME=$W/home PARCELON_CONFIG=$W/config HOME=$W/home
export XDG_DATA_HOME=$W/home/.local/share XDG_CONFIG_HOME=$W/home/.config
mkdir -p "$PARCELON_HOME" "$PARCELON_CONFIG"

# File entries in an archive, as lhasa lists them (jlha also stores its folders).
entries() { lhasa l "$1" | awk '/^-----/ { n++; next } n == 1 && $NF !~ /\/$/ { c++ } END { print c + 0 }'; }

# A tree of N files of a few hundred bytes, 1,000 to a folder, dated a day back.
make_tree() {  # DIR N
  local dir=$1 n=$2
  rm -rf "$dir"
  mkdir -p "$dir"
  awk -v dir="$dir" -v n="$n" 'BEGIN {
    for (i = 0; i < n; i++) {
      if (i % 1000 == 0) { d = sprintf("%s/d%03d", dir, i / 1000); system("mkdir -p " d) }
      f = sprintf("%s/f%06d.txt", d, i)
      for (l = 0; l < 8; l++) printf "file %d line %d of the update benchmark\n", i, l > f
      close(f)
    }
  }'
  find "$dir" -type f -print0 | xargs -0 touch -d "@$(($(date +%s) - 86400))"
}

cd "$W"
declare -A median
for n in "${SIZES[@]}"; do
  tree=tree-$n
  if [ ! -f "$tree.done" ]; then
    make_tree "$W/$tree" "$n"
    rm -f "base-ours-$n.lzh" "base-peer-$n.lzh"
    "$JOBPROBE" add "base-ours-$n.lzh" --format Lha --paths --recurse "$tree" >/dev/null 2>&1 ||
      { echo "jobprobe add of $n files failed" >&2; exit 1; }
    jlha aq "base-peer-$n.lzh" "$tree" >/dev/null 2>&1 || { echo "jlha a of $n files failed" >&2; exit 1; }
    # 10 files change (newer, other contents) and 10 are new.
    for i in $(seq 0 9); do
      f=$(printf '%s/d%03d/f%06d.txt' "$tree" $((i * n / 10 / 1000)) $((i * n / 10)))
      echo "changed $i" >>"$f"
      mkdir -p "$tree/new"
      echo "new file $i" >"$tree/new/n$i.txt"
    done
    touch "$tree.done"
  fi
  [ "$(entries "base-ours-$n.lzh")" -eq "$n" ] || { echo "our base archive does not hold $n entries" >&2; exit 1; }
  [ "$(entries "base-peer-$n.lzh")" -eq "$n" ] || { echo "jlha's base archive does not hold $n entries" >&2; exit 1; }
  for r in $(seq "$RUNS"); do
    cp "base-ours-$n.lzh" ours.lzh
    cp "base-peer-$n.lzh" peer.lzh
    run "ours$n" "$JOBPROBE" update ours.lzh --format Lha --paths --recurse "$tree"
    run "peer$n" jlha uq peer.lzh "$tree"
  done
  # Both updates did the same work: ten entries more, and sound archives.
  [ "$(entries ours.lzh)" -eq $((n + 10)) ] || { echo "our update of $n entries left $(entries ours.lzh)" >&2; exit 1; }
  [ "$(entries peer.lzh)" -eq $((n + 10)) ] || { echo "jlha's update of $n entries left $(entries peer.lzh)" >&2; exit 1; }
  lhasa t ours.lzh >/dev/null || { echo "lhasa rejects our updated archive of $n entries" >&2; exit 1; }
  o=$(stats "ours$n")
  p=$(stats "peer$n")
  median[$n]=${o%% *}
  echo "update of $n entries (10 changed, 10 new): ours $o  jlha $p  (median min max, s)  ratio ours/jlha $(echo "$o $p" | awk '{ printf "%.2f", $1 / $4 }')"
done
# Growth of our time against the growth of the archive, size by size.
for ((i = 1; i < ${#SIZES[@]}; i++)); do
  a=${SIZES[i - 1]} b=${SIZES[i]}
  echo "ours from $a to $b entries: time x$(echo "${median[$b]} ${median[$a]}" | awk '{ printf "%.1f", $1 / $2 }') for entries x$((b / a))"
done
