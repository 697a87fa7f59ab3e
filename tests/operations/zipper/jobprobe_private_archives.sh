#!/bin/bash
# Archives whose mode says who may write and read them, as an unprivileged user (each refusal
# checked first): an add or a rebuild over one's own read-only archive is refused and leaves it
# byte for byte; an add, update or rebuild of a private (0600) or group-readable (0640) archive
# gives the new archive that same mode.
#   jobprobe_private_archives.sh JOBPROBE
set -u
JOBPROBE=$1
# shellcheck source=jobprobe_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/jobprobe_lib.sh"
jobprobe_needs setpriv sha256sum stat

T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
chmod 755 "$T"
# nobody runs its own copy: the build folder may sit below a folder only its owner can enter.
cp "$JOBPROBE" "$T/jobprobe" && chmod 755 "$T/jobprobe" && JOBPROBE=$T/jobprobe
jobprobe_home "$T"
mkdir -p "$T/src"
chown -R nobody:nogroup "$T"
nobody() { setpriv --reuid=nobody --regid=nogroup --clear-groups "$@"; }
nobody test -w "$T/src" || fail "nobody cannot write its own folder"

n=0
# run VERB ARCHIVE FORMAT: the job as nobody, an add or update with a file no archive holds yet;
# its status, its messages in $T/log.
run() {
  local verb=$1 archive=$2 format=$3
  if [ "$verb" = rebuild ]; then
    nobody "$JOBPROBE" rebuild "${archive%.*}.Qdx" 2>"$T/log"
    return
  fi
  n=$((n + 1))
  nobody sh -c "echo 'file $n' >'$T/src/f$n.txt'"
  nobody "$JOBPROBE" "$verb" "$archive" --format "$format" ${4:-} "$T/src/f$n.txt" 2>"$T/log"
}

for format in Zip Lha Bh; do
  A=$T/a.$(ext $format)
  run add "$A" $format --definition || fail "$format: first add ($(cat "$T/log"))"
  [ -f "${A%.*}.Qdx" ] || fail "$format: no definition beside the archive"

  # One's own read-only archive.
  chmod 0444 "$A"
  nobody sh -c "echo >>'$A'" 2>/dev/null && fail "$format: nobody can write its read-only archive"
  before=$(sum "$A")
  for verb in add update rebuild; do
    run $verb "$A" $format
    status=$?
    [ $status -ne 0 ] || fail "$format $verb over a read-only archive: exit status 0"
    [ "$(sum "$A")" = "$before" ] || fail "$format $verb over a read-only archive: it changed"
    [ "$(stat -c %a "$A")" = 444 ] || fail "$format $verb over a read-only archive: mode $(stat -c %a "$A")"
    grep -q "File is read-only" "$T/log" || fail "$format $verb over a read-only archive: no message ($(cat "$T/log"))"
  done

  # Private and group-readable archives keep their mode through every kind of job.
  for mode in 600 640; do
    chmod $mode "$A"
    for verb in add update rebuild; do
      before=$(stat -c %i "$A")
      run $verb "$A" $format || fail "$format $verb of a $mode archive: failed ($(cat "$T/log"))"
      # Every job puts a new file in place of the old one.
      [ "$(stat -c %i "$A")" != "$before" ] || fail "$format $verb of a $mode archive: no new archive"
      [ "$(stat -c %a "$A")" = $mode ] || fail "$format $verb of a $mode archive: mode $(stat -c %a "$A")"
      [ "$(stat -c %U "$A")" = nobody ] || fail "$format $verb of a $mode archive: owner $(stat -c %U "$A")"
    done
  done
done

if [ $failures -ne 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "read-only archives were refused and private ones kept their mode"
