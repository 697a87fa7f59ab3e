#!/usr/bin/env bash
# Instructions, not wall time, of testing a zip of 30,000 files of 5-25 bytes: the wall time of
# such a run sits below the machine's noise, and what it measures is the per-entry fixed cost.
# Counted with callgrind (user-space instructions of the whole process), ours and the peer
# taking turns round by round, every exit status checked:
#   arcprobe test -q   vs  unzip -tq   (quiet: no line per entry)
#   arcprobe test      vs  unzip -t    (a line per entry)
# Prints the median (min-max) millions of instructions and the ratios ours / peer.
#   bench_tiny_instructions.sh ARCPROBE WORKDIR [ROUNDS]
set -euo pipefail
arcprobe=$(readlink -f "${1:?usage: bench_tiny_instructions.sh ARCPROBE WORKDIR [ROUNDS]}")
work=${2:?usage: bench_tiny_instructions.sh ARCPROBE WORKDIR [ROUNDS]}
rounds=${3:-3}
for tool in zip unzip valgrind; do
  command -v "$tool" >/dev/null || { echo "bench_tiny_instructions: $tool is missing" >&2; exit 1; }
done
mkdir -p "$work"
work=$(readlink -f "$work")
scratch=$(mktemp -d "$work/run.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

zip=$work/tiny-30000.zip
if [ ! -s "$zip" ]; then
  echo "making and packing 30,000 files of 5-25 bytes ..."
  rm -rf "$work/t30k"
  mkdir -p "$work/t30k"
  # 30 folders of 1,000 files; a fixed seed, so every run packs the same bytes.
  awk -v dir="$work/t30k" 'BEGIN { srand(27);
    for (d = 0; d < 30; d++) { system("mkdir -p " dir "/d" d);
      for (f = 0; f < 1000; f++) { name = dir "/d" d "/f" f ".txt"; n = 5 + int(rand() * 21); s = "";
        while (length(s) < n) s = s int(rand() * 100000) " ";
        printf "%s", substr(s, 1, n) > name; close(name) } } }'
  (cd "$work" && zip -q -r -6 "$zip" t30k)
  rm -rf "$work/t30k"
fi

# instructions CMD...: the instructions callgrind counted for one run of CMD, in millions; a
# failing command stops the benchmark.
instructions() {
  local log=$scratch/callgrind.log
  if ! valgrind --tool=callgrind --callgrind-out-file=/dev/null --log-file="$log" "$@" >/dev/null 2>&1; then
    echo "bench_tiny_instructions: failed: $*" >&2
    exit 1
  fi
  awk '/Collected :/ { printf "%.3f\n", $NF / 1e6 }' "$log"
}
stats() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END {
  m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; printf "%.1f %.1f %.1f", m, v[1], v[NR] }'; }

# row TITLE "OURS..." "PEER...": the two command lines taking turns.
row() {
  local title=$1 r ours=() peer=()
  read -r -a oursCmd <<<"$2"
  read -r -a peerCmd <<<"$3"
  for ((r = 0; r < rounds; r++)); do
    ours+=("$(instructions "${oursCmd[@]}" "$zip")")
    peer+=("$(instructions "${peerCmd[@]}" "$zip")")
  done
  local om olo ohi pm plo phi
  read -r om olo ohi <<<"$(stats "${ours[@]}")"
  read -r pm plo phi <<<"$(stats "${peer[@]}")"
  printf '%-44s ours %s M (%s-%s)  %s %s M (%s-%s)  ours/peer %s\n' "$title" "$om" "$olo" "$ohi" \
    "${peerCmd[*]}" "$pm" "$plo" "$phi" "$(awk -v a="$om" -v b="$pm" 'BEGIN { printf "%.2f", a / b }')"
}

echo "$rounds rounds; median (min-max) millions of instructions (callgrind)"
row "test, 30,000 files of 5-25 bytes, quiet" "$arcprobe test -q" "unzip -tq"
row "test, 30,000 files of 5-25 bytes, a line each" "$arcprobe test" "unzip -t"
