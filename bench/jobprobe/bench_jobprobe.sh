#!/bin/bash
# jobprobe (the job controller) against the peers, interleaved run by run on one source tree of
# at least 5,000 files copied from /usr/include: add as Zip (zip -r -6) and as Lha (jlha a),
# refresh after touching 1% of the files (zip -f), and delete 1% of the entries (zip -d).
# Prints medians with min-max, the time ratio ours/peer and the archive sizes.
#   bench_jobprobe.sh JOBPROBE WORKDIR [RUNS]
set -eu
JOBPROBE=$(realpath "$1")
W=$2
RUNS=${3:-5}
source "$(dirname "$0")/../timing.sh"
for tool in zip jlha; do command -v $tool >/dev/null || { echo "missing peer tool: $tool"; exit 1; }; done

mkdir -p "$W"
W=$(cd "$W" && pwd)
export QT_QPA_PLATFORM=offscreen PARCELON_HOME=$W/home PARCELON_CONFIG=$W/config HOME=$W/home
export XDG_DATA_HOME=$W/home/.local/share XDG_CONFIG_HOME=$W/home/.config
mkdir -p "$PARCELON_HOME" "$PARCELON_CONFIG"

if [ ! -f "$W/tree.done" ]; then
  rm -rf "$W/tree"
  mkdir -p "$W/tree"
  (cd /usr/include && find . -type f -size -200k | sort | head -6000 | tar -cf - -T - | tar -xf - -C "$W/tree")
  touch "$W/tree.done"
fi
cd "$W"
count=$(find tree -type f | wc -l)
[ "$count" -ge 5000 ] || { echo "only $count files in the tree"; exit 1; }
find tree -type f | sort >files.txt
awk 'NR % 100 == 1' files.txt >touched.txt   # 1% of the files
echo "source tree: $count files, $(du -sk tree | cut -f1) KB"

size() { stat -c %s "$1"; }
row() {  # NAME OURS PEER
  local o p
  o=$(stats "$2")
  p=$(stats "$3")
  echo "$1: ours $o  peer $p  (median min max, s)  ratio $(echo "$o $p" | awk '{ printf "%.2f", $1 / $4 }')"
}

# Adds.
for i in $(seq "$RUNS"); do
  rm -f ours.zip peer.zip ours.LZH peer.lzh
  run zip_ours "$JOBPROBE" add ours.zip --format Zip --paths --recurse --level 6 tree
  run zip_peer zip -q -r -6 peer.zip tree
  run lha_ours "$JOBPROBE" add ours.LZH --format Lha --paths --recurse tree
  run lha_peer jlha a peer.lzh tree
done
row "Zip add" zip_ours zip_peer
echo "  sizes: ours $(size ours.zip)  zip $(size peer.zip)  ratio $(echo "$(size ours.zip) $(size peer.zip)" | awk '{ printf "%.4f", $1 / $2 }')"
row "Lha add" lha_ours lha_peer
echo "  sizes: ours $(size ours.LZH)  jlha $(size peer.lzh)  ratio $(echo "$(size ours.LZH) $(size peer.lzh)" | awk '{ printf "%.4f", $1 / $2 }')"

# Refresh after touching 1% of the files: each round's files are stamped 4 s after the last
# round's, so they are newer than their entries whatever the 2-second steps of DOS times.
stamp=$(($(date +%s) - 600))
for i in $(seq "$RUNS"); do
  stamp=$((stamp + 4))
  xargs touch -d "@$stamp" <touched.txt
  run refresh_ours "$JOBPROBE" refresh ours.zip --format Zip --paths --recurse tree
  run refresh_peer zip -q -f -r peer.zip tree
done
row "Zip refresh (1% touched)" refresh_ours refresh_peer

# Delete 1% of the entries (each run from a fresh copy of the archives).
cp ours.zip ours-base.zip
cp peer.zip peer-base.zip
mapfile -t peerNames <touched.txt
peerNames=("${peerNames[@]#./}")
oursNames=()
for n in "${peerNames[@]}"; do oursNames+=("${W#/}/$n"); done
for i in $(seq "$RUNS"); do
  cp ours-base.zip ours.zip
  cp peer-base.zip peer.zip
  run delete_ours "$JOBPROBE" delete ours.zip "${oursNames[@]}"
  run delete_peer zip -q -d peer.zip "${peerNames[@]}"
done
row "Zip delete (1% of entries)" delete_ours delete_peer
echo "  entries left: ours $(unzip -Z1 ours.zip | wc -l)  zip $(unzip -Z1 peer.zip | wc -l)"
