#!/bin/bash
# Bh jobs against the Lha job on the same trees, interleaved run by run (`jobprobe`):
#  1. update and refresh of archives of 1,000, 10,000 and 100,000 entries (trees of 1,000 files
#     to a folder; 10 files changed, 10 new): time, CPU time, and how CPU grows with the entries;
#  2. a new archive of a flat folder of 4,000 files and of the 100,000-file tree;
#  3. a one-file Zip update of a 1,000-entry archive that sits among 100,000 other files, against
#     the same job in a small folder (time and peak memory);
#  4. the system calls of an Lha and a Bh update of the 10,000-entry tree (strace -c), per entry.
# Prints medians with min-max (seconds) and the ratios. Every command's exit status is checked,
# and the archives are counted after each row.
#   bench_bh_jobs.sh JOBPROBE WORKDIR [RUNS] [BIG_RUNS] [SIZES...]
# BIG_RUNS (default 3) is the number of rounds of the 100,000-file rows. The trees and the base
# archives stay in WORKDIR for the next run (e.g. of another build's jobprobe).
# SECTIONS (default "update new crowd seeks") picks the parts to run.
# ARCPROBE (default: beside jobprobe's folder) counts the BH entries.
set -euo pipefail
usage="usage: bench_bh_jobs.sh JOBPROBE WORKDIR [RUNS] [BIG_RUNS] [SIZES...]"
JOBPROBE=$(realpath "${1:?$usage}")
W=${2:?$usage}
RUNS=${3:-5}
BIG_RUNS=${4:-3}
shift $(($# < 4 ? $# : 4))
SIZES=("$@")
[ ${#SIZES[@]} -gt 0 ] || SIZES=(1000 10000 100000)
ARCPROBE=${ARCPROBE:-$(dirname "$JOBPROBE")/../arcprobe}
[ -x "$ARCPROBE" ] || { echo "arcprobe not found beside jobprobe ($ARCPROBE)" >&2; exit 1; }
for tool in lhasa unzip zip; do command -v $tool >/dev/null || { echo "missing peer tool: $tool"; exit 1; }; done

mkdir -p "$W"
W=$(cd "$W" && pwd)
export QT_QPA_PLATFORM=offscreen PARCELON_HOME=$W/home PARCELON_CONFIG=$W/config HOME=$W/home
export XDG_DATA_HOME=$W/home/.local/share XDG_CONFIG_HOME=$W/home/.config
mkdir -p "$PARCELON_HOME" "$PARCELON_CONFIG"
cd "$W"

# One timed run of CMD: its wall time, CPU time (user + system) and peak memory go to NAME's
# lists; a failing command stops the benchmark.
declare -A wall cpu rss
run() {
  local name=$1 out
  shift
  if ! /usr/bin/time -f '%e %U %S %M' -o time.out "$@" >/dev/null 2>run.err; then
    echo "$name failed: $*" >&2
    cat run.err >&2
    exit 1
  fi
  read -r e u s m <time.out
  wall[$name]+="$e "
  cpu[$name]+="$(echo "$u $s" | awk '{ print $1 + $2 }') "
  rss[$name]+="$m "
}
# median min max of a list of numbers
stats() { tr ' ' '\n' <<<"$1" | grep . | sort -g | awk '{ v[NR] = $1 } END { m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; printf "%.3f %.3f %.3f", m, v[1], v[NR] }'; }
median() { stats "$1" | cut -d' ' -f1; }
ratio() { echo "$1 $2" | awk '{ printf "%.2f", ($2 > 0 ? $1 / $2 : 0) }'; }
row() {  # LABEL OURS PEER PEERNAME
  local o p
  o=$(stats "${wall[$2]}")
  p=$(stats "${wall[$3]}")
  printf '%-44s Bh %s  %s %s  (median min max, s)  ratio %s   CPU Bh %.3f %s %.3f\n' "$1" "$o" "$4" "$p" \
    "$(ratio "${o%% *}" "${p%% *}")" "$(median "${cpu[$2]}")" "$4" "$(median "${cpu[$3]}")"
}
bh_entries() { "$ARCPROBE" list "$1" | wc -l; }
lha_entries() { lhasa l "$1" | awk '/^-----/ { n++; next } n == 1 && $NF !~ /\/$/ { c++ } END { print c + 0 }'; }
expect() {  # WHAT GOT WANT
  [ "$2" -eq "$3" ] || { echo "$1: $2 entries, expected $3" >&2; exit 1; }
}

# A tree of N files of a few hundred bytes, 1,000 to a folder, dated a day back.
make_tree() {  # DIR N
  local dir=$1 n=$2
  rm -rf "$dir"
  mkdir -p "$dir"
  awk -v dir="$dir" -v n="$n" 'BEGIN {
    for (i = 0; i < n; i++) {
      if (i % 1000 == 0) { d = sprintf("%s/d%03d", dir, i / 1000); system("mkdir -p " d) }
      f = sprintf("%s/f%06d.txt", d, i)
      for (l = 0; l < 8; l++) printf "file %d line %d of the job benchmark\n", i, l > f
      close(f)
    }
  }'
  find "$dir" -type f -print0 | xargs -0 touch -d "@$(($(date +%s) - 86400))"
}

# The tree of N files with its 10 changed and 10 new files (made once).
ensure_tree() {  # N
  local n=$1 tree=tree-$1 i f
  [ ! -f "$tree.done" ] || return 0
  make_tree "$W/$tree" "$n"
  # The bases of the update rows are made from the tree as it was first (NO_BASES=1: a run
  # without the update rows makes none).
  rm -f "base-$n.bh" "base-$n.lzh"
  [ -n "${NO_BASES:-}" ] || "$JOBPROBE" add "base-$n.bh" --format Bh --paths --recurse "$tree" >/dev/null 2>&1 || { echo "Bh add of $n failed" >&2; exit 1; }
  [ -n "${NO_BASES:-}" ] || "$JOBPROBE" add "base-$n.lzh" --format Lha --paths --recurse "$tree" >/dev/null 2>&1 || { echo "Lha add of $n failed" >&2; exit 1; }
  for i in $(seq 0 9); do
    f=$(printf '%s/d%03d/f%06d.txt' "$tree" $((i * n / 10 / 1000)) $((i * n / 10)))
    echo "changed $i" >>"$f"
    mkdir -p "$tree/new"
    echo "new file $i" >"$tree/new/n$i.txt"
  done
  touch "$tree.done"
}
section() { [[ " ${SECTIONS:-update new crowd seeks} " == *" $1 "* ]]; }

echo "jobprobe: $JOBPROBE"
section update && echo "== update and refresh (10 changed, 10 new files)"
declare -A cpuUpdate cpuRefresh
for n in "${SIZES[@]}"; do
  section update || continue
  tree=tree-$n
  # The bases are made once, by whichever jobprobe runs first; both write the same archive.
  ensure_tree "$n"
  expect "Bh base" "$(bh_entries "base-$n.bh")" "$n"
  expect "Lha base" "$(lha_entries "base-$n.lzh")" "$n"
  rounds=$RUNS
  [ "$n" -lt 100000 ] || rounds=$BIG_RUNS
  for r in $(seq "$rounds"); do
    cp "base-$n.bh" u.bh && cp "base-$n.lzh" u.lzh && cp "base-$n.bh" r.bh && cp "base-$n.lzh" r.lzh
    run "bhU$n" "$JOBPROBE" update u.bh --format Bh --paths --recurse "$tree"
    run "lhaU$n" "$JOBPROBE" update u.lzh --format Lha --paths --recurse "$tree"
    run "bhR$n" "$JOBPROBE" refresh r.bh --format Bh --paths --recurse "$tree"
    run "lhaR$n" "$JOBPROBE" refresh r.lzh --format Lha --paths --recurse "$tree"
  done
  expect "Bh update of $n" "$(bh_entries u.bh)" $((n + 10))
  expect "Lha update of $n" "$(lha_entries u.lzh)" $((n + 10))
  expect "Bh refresh of $n" "$(bh_entries r.bh)" "$n"
  expect "Lha refresh of $n" "$(lha_entries r.lzh)" "$n"
  "$ARCPROBE" test u.bh >/dev/null || { echo "our updated Bh archive of $n fails its test" >&2; exit 1; }
  row "update of $n entries" "bhU$n" "lhaU$n" Lha
  row "refresh of $n entries" "bhR$n" "lhaR$n" Lha
  cpuUpdate[$n]=$(median "${cpu[bhU$n]}")
  cpuRefresh[$n]=$(median "${cpu[bhR$n]}")
done
for ((i = 1; i < ${#SIZES[@]}; i++)); do
  section update || break
  a=${SIZES[i - 1]} b=${SIZES[i]}
  echo "Bh from $a to $b entries (x$((b / a))): update CPU x$(ratio "${cpuUpdate[$b]}" "${cpuUpdate[$a]}"), refresh CPU x$(ratio "${cpuRefresh[$b]}" "${cpuRefresh[$a]}")"
done

if section new; then
echo "== new archives"
if [ ! -f flat.done ]; then
  rm -rf flat && mkdir flat
  awk 'BEGIN { for (i = 0; i < 4000; i++) { f = sprintf("flat/g%05d.txt", i); printf "flat file %d of the job benchmark\n", i > f; close(f) } }'
  touch flat.done
fi
for r in $(seq "$RUNS"); do
  rm -f n.bh n.lzh
  run bhFlat "$JOBPROBE" add n.bh --format Bh flat
  run lhaFlat "$JOBPROBE" add n.lzh --format Lha flat
done
expect "Bh add of the flat folder" "$(bh_entries n.bh)" 4000
expect "Lha add of the flat folder" "$(lha_entries n.lzh)" 4000
row "new archive of a flat folder of 4,000 files" bhFlat lhaFlat Lha
big=${SIZES[-1]}
ensure_tree "$big"
for r in $(seq "$BIG_RUNS"); do
  rm -f n.bh n.lzh
  run bhTree "$JOBPROBE" add n.bh --format Bh --paths --recurse "tree-$big"
  run lhaTree "$JOBPROBE" add n.lzh --format Lha --paths --recurse "tree-$big"
done
expect "Bh add of the tree" "$(bh_entries n.bh)" $((big + 10))
expect "Lha add of the tree" "$(lha_entries n.lzh)" $((big + 10))
row "new archive of the $big-file tree" bhTree lhaTree Lha
fi

if section crowd; then

echo "== a one-file Zip job beside 100,000 files"
if [ ! -f crowd.done ]; then
  rm -rf crowd small zsrc && mkdir crowd small zsrc
  (cd crowd && seq -f 'other%06g.dat' 0 99999 | xargs touch)
  awk 'BEGIN { for (i = 0; i < 1000; i++) { f = sprintf("zsrc/z%04d.txt", i); printf "zip source %d\n", i > f; close(f) } }'
  (cd zsrc && zip -q ../base.zip ./*.txt)
  echo "the one file" >one.txt
  touch crowd.done
fi
for r in $(seq "$RUNS"); do
  cp base.zip crowd/job.zip && cp base.zip small/job.zip
  run zipCrowd "$JOBPROBE" update crowd/job.zip --format Zip one.txt
  run zipSmall "$JOBPROBE" update small/job.zip --format Zip one.txt
done
for d in crowd small; do
  got=$(unzip -Z1 $d/job.zip | wc -l)
  [ "$got" -eq 1001 ] || { echo "the Zip job in $d left $got entries" >&2; exit 1; }
done
c=$(stats "${wall[zipCrowd]}")
s=$(stats "${wall[zipSmall]}")
printf '%-44s crowd %s  small %s  (median min max, s)  ratio %s   peak KB crowd %s small %s\n' \
  "1-file Zip update beside 100,000 files" "$c" "$s" "$(ratio "${c%% *}" "${s%% *}")" \
  "$(median "${rss[zipCrowd]}" | cut -d. -f1)" "$(median "${rss[zipSmall]}" | cut -d. -f1)"
fi

section seeks || exit 0
echo "== system calls per entry of an update of 10,000 entries"
command -v strace >/dev/null || { echo "strace is missing" >&2; exit 1; }
ensure_tree 10000
for f in Lha Bh; do
  ext=$([ $f = Lha ] && echo lzh || echo bh)
  cp "base-10000.$ext" "s.$ext"
  strace -f -c -o strace.out "$JOBPROBE" update "s.$ext" --format $f --paths --recurse tree-10000 >/dev/null 2>&1 ||
    { echo "$f update under strace failed" >&2; exit 1; }
  awk -v f=$f '$NF ~ /^(lseek|read|newfstatat|pread64|getdents64|total)$/ { c[$NF] = ($4 ~ /^[0-9]+$/ ? $4 : $3) }
    END { printf "%-4s update: per entry lseek %.1f  read %.1f  pread64 %.1f  fstatat %.1f  all calls %.1f\n", f,
          c["lseek"] / 10000, c["read"] / 10000, c["pread64"] / 10000, c["newfstatat"] / 10000, c["total"] / 10000 }' strace.out
done
