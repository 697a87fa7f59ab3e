#!/usr/bin/env bash
# Whole-process wall time of `arcprobe test` / `arcprobe extract` against `unzip` and `7zz` on
# the kinds of archive that stress different parts of the engine, built once in the work folder:
#   mixed     ~MEGABYTES of system files, zip -6            (inflate, CRC)
#   stored    the same files, zip -0                        (reading, CRC)
#   noise     100 MB of random bytes, zip -6                (deflate stored blocks)
#   tiny      60,000 files of 20-400 bytes, zip -6          (per-entry costs)
# Every contender runs once per round, rounds interleaved; every exit status is checked. Prints
# medians with min-max, the ratios of the medians and each contender's largest resident size
# over the rounds (GNU time's maximum RSS).
#   bench_extract.sh ARCPROBE WORKDIR [MEGABYTES] [ROUNDS]
# BENCH_EXTRACT_ONLY="tiny-test stored" runs only those rows; BENCH_EXTRACT_BASELINE=ARCPROBE
# times an earlier build in the same rounds.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/../timing.sh"
arcprobe=${1:?usage: bench_extract.sh ARCPROBE WORKDIR [MEGABYTES] [ROUNDS]}
work=${2:?usage: bench_extract.sh ARCPROBE WORKDIR [MEGABYTES] [ROUNDS]}
mb=${3:-200}
rounds=${4:-7}
for tool in zip unzip 7zz /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "bench_extract: $tool is missing" >&2; exit 1; }
done
mkdir -p "$work"
work=$(cd "$work" && pwd)
# Outputs and measurements go to a folder of this run's own: several runs may share the fixtures.
scratch=$(mktemp -d "$work/run.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

mixed=$work/mixed-$mb.zip stored=$work/stored-$mb.zip noise=$work/noise-100.zip tiny=$work/tiny-60000.zip

if [ ! -s "$mixed" ] || [ ! -s "$stored" ]; then
  list=$work/files.txt
  # Regular readable files under 20 MB, in a fixed order, until the total is reached (awk's
  # early exit breaks the pipe, hence the "|| true").
  find /usr/share /usr/lib -xdev -type f -size -20M -readable -printf '%s %p\n' 2>/dev/null | LC_ALL=C sort -k2 |
    awk -v limit=$((mb * 1024 * 1024)) 'total >= limit { exit } { total += $1; sub(/^[0-9]+ /, ""); print }' >"$list" || true
  echo "packing $(wc -l <"$list") files with zip -6 and zip -0 ..."
  rm -f "$mixed" "$stored"
  zip -q -6 "$mixed" -@ <"$list" || [ -s "$mixed" ]
  zip -q -0 "$stored" -@ <"$list" || [ -s "$stored" ]
fi
if [ ! -s "$noise" ]; then
  echo "packing 100 MB of random bytes with zip -6 ..."
  head -c $((100 * 1024 * 1024)) /dev/urandom >"$work/noise.bin"
  # zip keeps the method "deflated": the encoder falls back to stored blocks inside it.
  (cd "$work" && zip -q -6 "$noise" noise.bin)
  rm -f "$work/noise.bin"
fi
if [ ! -s "$tiny" ]; then
  echo "making and packing 60,000 tiny files ..."
  rm -rf "$work/tiny"
  mkdir -p "$work/tiny"
  # 60 folders of 1,000 files, 20-400 bytes of text each.
  awk -v dir="$work/tiny" 'BEGIN { srand(20);
    for (d = 0; d < 60; d++) { system("mkdir -p " dir "/d" d);
      for (f = 0; f < 1000; f++) { name = dir "/d" d "/f" f ".txt"; n = 20 + int(rand() * 380); s = "";
        while (length(s) < n) s = s "line " int(rand() * 100000) " of file " f "\n";
        printf "%s", substr(s, 1, n) > name; close(name) } } }'
  (cd "$work" && zip -q -r -6 "$tiny" tiny)
  rm -rf "$work/tiny"
fi
# BENCH_EXTRACT_ONLY picks rows: "tiny" both of its rows, "tiny-test" or "tiny-extract" one.
only=${BENCH_EXTRACT_ONLY:-}
wanted() { [ -z "$only" ] || [[ " $only " == *" $1 "* ]] || [[ " $only " == *" $1-$2 "* ]]; }
picked() { [ -z "$only" ] || [[ " $only " == *" $1 "* ]] || [[ " $only " == *" $1-"* ]]; }

for kind in mixed stored noise tiny; do
  picked "$kind" || continue
  z=${!kind}
  # Our reading must succeed for the numbers to mean anything.
  "$arcprobe" test "$z" >/dev/null || { echo "bench_extract: arcprobe test fails on $z" >&2; exit 1; }
done

out=$scratch/out
rss=$scratch/rss
# Extraction runs start from an empty folder each, with the last run's output on disk so that
# its write-back does not land in the next contender's time; neither is timed.
fresh() { rm -rf "$out" && mkdir -p "$out" && sync -f "$scratch"; }
# Each contender as a command line (GNU time runs programs, not shell functions).
ours_test() { cmd=("$arcprobe" test "$1"); }
unzip_test() { cmd=(unzip -tq "$1"); }
sevenzip_test() { cmd=(7zz t -bd "$1"); }
base_test() { cmd=("$baseline" test "$1"); }
ours_extract() { cmd=("$arcprobe" extract "$1" "$out/"); }
unzip_extract() { cmd=(unzip -qo "$1" -d "$out"); }
sevenzip_extract() { cmd=(7zz x -bd -y "-o$out" "$1"); }
base_extract() { cmd=("$baseline" extract "$1" "$out/"); }

# An earlier arcprobe to compare with (BENCH_EXTRACT_BASELINE), timed in the same rounds.
baseline=${BENCH_EXTRACT_BASELINE:-}
contenders=(ours unzip sevenzip)
[ -n "$baseline" ] && contenders+=(base)

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

# compare TITLE ARCHIVE KIND: the contenders taking turns round by round.
compare() {
  local title=$1 archive=$2 kind=$3 who r t kb cmd
  declare -A times=() peak=()
  for ((r = 0; r < rounds; r++)); do
    for who in "${contenders[@]}"; do
      [ "$kind" = extract ] && fresh
      "${who}_$kind" "$archive"
      read -r t kb <<<"$(timed_rss "$rss" "${cmd[@]}")" || exit 1
      times[$who]+=" $t"
      [ "${peak[$who]:-0}" -ge "$kb" ] || peak[$who]=$kb
    done
  done
  declare -A median=()
  local line="" m lo hi
  for who in "${contenders[@]}"; do
    # shellcheck disable=SC2086
    read -r m lo hi <<<"$(stats_ms ${times[$who]})"
    median[$who]=$m
    line+=$(printf '  %s %.3f (%.3f-%.3f) %.1f MB' "${who/sevenzip/7zz}" "$m" "$lo" "$hi" \
      "$(awk -v k="${peak[$who]}" 'BEGIN { print k / 1024 }')")
  done
  printf '%-32s%s\n' "$title" "$line"
  printf '%-32s  ours/unzip %s  ours/7zz %s' "" "$(ratio "${median[ours]}" "${median[unzip]}")" \
    "$(ratio "${median[ours]}" "${median[sevenzip]}")"
  [ -n "$baseline" ] && printf '  ours/baseline %s' "$(ratio "${median[ours]}" "${median[base]}")"
  printf '\n'
}

echo "$rounds rounds each; median (min-max) seconds of wall time, largest maximum RSS"
wanted mixed test && compare "test, mixed, zip -6 ($(($(stat -L -c %s "$mixed") >> 20)) MB)" "$mixed" test
wanted stored test && compare "test, mixed, stored ($(($(stat -L -c %s "$stored") >> 20)) MB)" "$stored" test
wanted noise test && compare "test, 100 MB random, deflated" "$noise" test
wanted tiny test && compare "test, 60,000 tiny files" "$tiny" test
wanted tiny extract && compare "extract, 60,000 tiny files" "$tiny" extract
wanted stored extract && compare "extract, mixed, stored" "$stored" extract
wanted mixed extract && compare "extract, mixed, zip -6" "$mixed" extract
wanted noise extract && compare "extract, 100 MB random, deflated" "$noise" extract
# Rows not picked leave the last test false: the run itself went well.
exit 0
