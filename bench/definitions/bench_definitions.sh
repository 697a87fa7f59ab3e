#!/bin/bash
# Definition upkeep: `jobprobe update` of one new file into a small Zip archive whose ".Qdx"
# lists N File keys (N = 10,000 and 100,000), interleaved run by run with the same update of an
# archive without a definition. The upkeep is the difference; it should grow linearly with N
# (the 100,000 row about 10 times the 10,000 row). Prints medians with min-max and the ratios.
#   bench_definitions.sh JOBPROBE WORKDIR [RUNS]
set -eu
JOBPROBE=$(realpath "$1")
W=$2
RUNS=${3:-5}
source "$(dirname "$0")/../timing.sh"

mkdir -p "$W"
W=$(cd "$W" && pwd)
export QT_QPA_PLATFORM=offscreen PARCELON_HOME=$W/home PARCELON_CONFIG=$W/config HOME=$W/home
export XDG_DATA_HOME=$W/home/.local/share XDG_CONFIG_HOME=$W/home/.config
mkdir -p "$PARCELON_HOME" "$PARCELON_CONFIG" "$W/src"
cd "$W"
echo seed >src/seed.txt

# A definition of N sources, as the job controller writes it.
definition() {  # N ARCHIVE
  awk -v n="$1" -v a="$2" 'BEGIN {
    printf "[Location]\nFile=%s\nType=Zip\n\n[Contents]\nCount=%d\n", a, n
    for (i = 0; i < n; i++) printf "File%d=/data/projects/source-tree/folder%03d/file%06d.txt\n", i, i % 1000, i
    printf "Include=*.*\nExclude=\nModified=01/01/80\n\n[HowTo]\nRate=6\nFullName=0\nFolder=0\nRecurse=0\nHidden=0\nMove=0\n\n[Update]\nMode=0\nFrequency=0\n" }'
}

declare -A upkeep
for n in 10000 100000; do
  definition "$n" "$W/with$n.zip" >"with$n.Qdx.master"
  for i in $(seq "$RUNS"); do
    rm -f "with$n.zip" plain.zip
    "$JOBPROBE" add "with$n.zip" --format Zip src/seed.txt >/dev/null 2>&1
    "$JOBPROBE" add plain.zip --format Zip src/seed.txt >/dev/null 2>&1
    cp "with$n.Qdx.master" "with$n.Qdx"
    echo "new $i" >"src/new$i.txt"
    run "with$n" "$JOBPROBE" update "with$n.zip" --format Zip "src/new$i.txt"
    run "plain$n" "$JOBPROBE" update plain.zip --format Zip "src/new$i.txt"
    grep -q "^File$n=" "with$n.Qdx" || { echo "the definition was not kept in step" >&2; exit 1; }
  done
  read -r wm wmin wmax <<<"$(stats "with$n")"
  read -r pm pmin pmax <<<"$(stats "plain$n")"
  upkeep[$n]=$(echo "$wm $pm" | awk '{ printf "%.3f", $1 - $2 }')
  echo "update, $n File keys: with definition $wm ($wmin-$wmax) s, without $pm ($pmin-$pmax) s," \
       "ratio $(echo "$wm $pm" | awk '{ printf "%.2f", $1 / $2 }'), upkeep ${upkeep[$n]} s"
done
echo "upkeep 100,000 / 10,000 keys: $(echo "${upkeep[100000]} ${upkeep[10000]}" | awk '{ printf "%.1f", ($2 > 0 ? $1 / $2 : 0) }') (linear: about 10)"
