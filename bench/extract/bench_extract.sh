#!/usr/bin/env bash
# Whole-process wall time of `arcprobe test` against `unzip -tq` and `7zz t` on one archive:
# a zip -6 archive of ~300 MB of system files (~100 MB packed), built once in the work folder.
#   bench_extract.sh ARCPROBE WORKDIR [MEGABYTES]
set -euo pipefail
arcprobe=${1:?usage: bench_extract.sh ARCPROBE WORKDIR [MEGABYTES]}
work=${2:?usage: bench_extract.sh ARCPROBE WORKDIR [MEGABYTES]}
mb=${3:-300}
mkdir -p "$work"
zipfile=$work/system-files-$mb.zip

if [ ! -s "$zipfile" ]; then
  list=$work/files.txt
  # Regular readable files under 20 MB, in a fixed order, until the total is reached (awk's
  # early exit breaks the pipe, hence the "|| true").
  find /usr/share /usr/lib -xdev -type f -size -20M -readable -printf '%s %p\n' 2>/dev/null | LC_ALL=C sort -k2 |
    awk -v limit=$((mb * 1024 * 1024)) 'total >= limit { exit } { total += $1; sub(/^[0-9]+ /, ""); print }' >"$list" || true
  echo "packing $(wc -l <"$list") files with zip -6 ..."
  zip -q -6 "$zipfile" -@ <"$list" || [ -s "$zipfile" ]
fi
echo "archive: $zipfile ($(($(stat -c %s "$zipfile") / 1024 / 1024)) MB packed)"

# Best of three runs, in seconds.
best() {
  local b=""
  for _ in 1 2 3; do
    local s e
    s=$(date +%s.%N)
    "$@" >/dev/null 2>&1 || true
    e=$(date +%s.%N)
    b=$(echo "$s $e ${b:-1e9}" | awk '{ t = $2 - $1; print (t < $3 ? t : $3) }')
  done
  echo "$b"
}

ours=$(best "$arcprobe" test "$zipfile")
unz=$(best unzip -tq "$zipfile")
sev=$(best 7zz t -bd "$zipfile")
# Our test must also succeed for the numbers to mean anything.
"$arcprobe" test "$zipfile" >/dev/null || { echo "arcprobe test failed on $zipfile" >&2; exit 1; }
printf 'arcprobe test  %8.3f s\n' "$ours"
printf 'unzip -tq      %8.3f s   ratio arcprobe/unzip %.2f\n' "$unz" "$(echo "$ours $unz" | awk '{print $1 / $2}')"
printf '7zz t          %8.3f s   ratio arcprobe/7zz   %.2f\n' "$sev" "$(echo "$ours $sev" | awk '{print $1 / $2}')"
