#!/usr/bin/env bash
# Whole-process wall time of `arcprobe test` against the peers' own test commands, rounds
# interleaved (ours and each peer once per round), every exit status checked:
#   ARJ method 1: arcprobe test vs arj t vs 7zz t
#   ARC (crunched, and squashed): arcprobe test vs arc t vs nomarch -t
# Data: ~40 MB of system text and binaries in four files (8.3 names, as ARC needs), archived
# once in the work folder. Prints medians with min-max and the ratios of the medians.
#   bench_arj_arc.sh ARCPROBE WORKDIR [ROUNDS] [arj|arc]
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/../timing.sh"
arcprobe=$(readlink -f "${1:?usage: bench_arj_arc.sh ARCPROBE WORKDIR [ROUNDS]}")
work=${2:?usage: bench_arj_arc.sh ARCPROBE WORKDIR [ROUNDS]}
rounds=${3:-7}
only=${4:-}
mkdir -p "$work/data"
cd "$work"

take() {  # take OUT MEGABYTES FIND-ARGS...: regular files in a fixed order, cut at the size
  local out=$1 mb=$2
  shift 2
  [ -s "$out" ] && return
  # One cat per batch of files (not per file), stopped by head once the size is reached.
  find "$@" -xdev -type f -size -8M -readable -print0 2>/dev/null | LC_ALL=C sort -z |
    xargs -0 cat 2>/dev/null | head -c $((mb * 1024 * 1024)) >"$out" || true
}
# arc stores entries sorted by name, and an ARC file is recognised by its first entry's method
# (8 or 9): the first name must be a file that crunches (headers), not the documentation, which
# arc squeezes.
take data/USRDOC.TXT 12 /usr/share/doc /usr/share/common-licenses
take data/HEADERS.TXT 12 /usr/include
take data/LIBS.BIN 10 /usr/lib/x86_64-linux-gnu
take data/PERL.TXT 6 /usr/share/perl

files="HEADERS.TXT LIBS.BIN PERL.TXT USRDOC.TXT"
if [ ! -s m1.arj ]; then (cd data && arj a -m1 -y ../m1.arj $files </dev/null >/dev/null); fi
if [ ! -s crunch.arc ]; then (cd data && timeout 600 arc a ../crunch.arc $files </dev/null >/dev/null); fi
if [ ! -s squash.arc ]; then (cd data && timeout 600 arc aq ../squash.arc $files </dev/null >/dev/null); fi

# compare ARCHIVE NAME1 CMD1 NAME2 CMD2 NAME3 CMD3: interleaved rounds, then the table.
compare() {
  local archive=$1
  shift
  local -a names=("$1" "$3" "$5") cmds=("$2" "$4" "$6")
  local -a t0=() t1=() t2=()
  for ((r = 0; r < rounds; r++)); do
    # Every other round the other way round, so no one always finds the cache as the last left it.
    if ((r % 2 == 0)); then
      t0+=("$(timed ${cmds[0]} "$archive")")
      t1+=("$(timed ${cmds[1]} "$archive")")
      t2+=("$(timed ${cmds[2]} "$archive")")
    else
      t2+=("$(timed ${cmds[2]} "$archive")")
      t1+=("$(timed ${cmds[1]} "$archive")")
      t0+=("$(timed ${cmds[0]} "$archive")")
    fi
  done
  read -r m0 a0 b0 <<<"$(stats_ms "${t0[@]}")"
  read -r m1 a1 b1 <<<"$(stats_ms "${t1[@]}")"
  read -r m2 a2 b2 <<<"$(stats_ms "${t2[@]}")"
  echo "$archive ($(($(stat -c %s "$archive") / 1024 / 1024)) MB packed, $rounds rounds; median, min-max in s)"
  printf '  %-14s %7.3f  (%.3f-%.3f)\n' "${names[0]}" "$m0" "$a0" "$b0"
  printf '  %-14s %7.3f  (%.3f-%.3f)  ours/%s %.2f\n' "${names[1]}" "$m1" "$a1" "$b1" "${names[1]%% *}" \
    "$(awk -v a="$m0" -v b="$m1" 'BEGIN { print a / b }')"
  printf '  %-14s %7.3f  (%.3f-%.3f)  ours/%s %.2f\n' "${names[2]}" "$m2" "$a2" "$b2" "${names[2]%% *}" \
    "$(awk -v a="$m0" -v b="$m2" 'BEGIN { print a / b }')"
}

[ "$only" = arc ] || compare m1.arj "arcprobe test" "$arcprobe test" "arj t" "arj t -y" "7zz t" "7zz t -bd"
[ "$only" = arj ] || compare crunch.arc "arcprobe test" "$arcprobe test" "arc t" "arc t" "nomarch -t" "nomarch -t"
[ "$only" = arj ] || compare squash.arc "arcprobe test" "$arcprobe test" "arc t" "arc t" "nomarch -t" "nomarch -t"
