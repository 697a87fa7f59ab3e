#!/bin/bash
# A job whose new archive would pass the file-size limit (RLIMIT_FSIZE, which raises SIGXFSZ)
# ends as a write error does: a non-zero exit rather than death by the signal, the old archive
# byte for byte as it was, and no work file beside it or in the temporary folder. For an add
# over the archive, an update and a delete, in Zip, Lha and Bh.
#   jobprobe_file_size_limit.sh JOBPROBE
set -u
JOBPROBE=$1
# shellcheck source=jobprobe_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/jobprobe_lib.sh"
jobprobe_needs sha256sum find head

T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
jobprobe_home "$T"
export TMPDIR=$T/tmp
mkdir -p "$TMPDIR" "$T/src"
head -c 300000 /dev/urandom >"$T/src/noise.bin"
head -c 300000 /dev/urandom >"$T/src/more.bin"
echo small >"$T/src/small.txt"

# verb, the archive's sources before the job, the job's own arguments (ARCHIVE stands for it).
cases=(
  "add|small.txt|noise.bin more.bin"
  "update|noise.bin small.txt|more.bin"
  "delete|noise.bin more.bin small.txt|small.txt"
)
limit_kb=400  # above the old archives an add or update works on, below every new one

for format in Zip Lha Bh; do
  e=$(ext $format)
  for c in "${cases[@]}"; do
    IFS='|' read -r verb before_files job_files <<<"$c"
    dir=$T/$format-$verb
    mkdir -p "$dir"
    A=$dir/a.$e
    args=()
    for f in $before_files; do args+=("$T/src/$f"); done
    "$JOBPROBE" add "$A" --format $format "${args[@]}" 2>/dev/null || { fail "$format $verb: making the archive"; continue; }
    before=$(sum "$A")
    if [ "$verb" = delete ]; then
      args=("$job_files")
    else
      args=(--format $format)
      for f in $job_files; do args+=("$T/src/$f"); done
    fi
    # A limit of 1 KiB blocks, for the job alone.
    (ulimit -f $limit_kb && exec "$JOBPROBE" $verb "$A" "${args[@]}") >"$T/log" 2>&1
    status=$?
    [ $status -eq 1 ] || fail "$format $verb under the limit: exit status $status ($(cat "$T/log"))"
    [ "$(sum "$A")" = "$before" ] || fail "$format $verb under the limit: the archive changed"
    left=$(find "$dir" -mindepth 1 ! -name "a.$e" -printf '%P ')
    [ -z "$left" ] || fail "$format $verb under the limit: left beside the archive: $left"
    left=$(find "$TMPDIR" -mindepth 1 -printf '%P ')
    [ -z "$left" ] || fail "$format $verb under the limit: left in TMPDIR: $left"
    find "$TMPDIR" -mindepth 1 -delete
  done
done

if [ $failures -ne 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "every job that would pass the file-size limit failed as a write error and left nothing"
