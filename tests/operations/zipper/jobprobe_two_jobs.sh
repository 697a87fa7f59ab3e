#!/bin/bash
# Two jobs on one archive at once, as two programs would start them: a second job waits for the
# first and then runs, or gives up with a message and leaves the archive as it is; a job that
# reports success has its file in the archive, and a file a moving job took is never lost (it is
# either still on disk or in the archive). Then a job that cannot get the archive's lock (held by
# another holder for longer than a job waits) fails, says so, and leaves the archive and the
# files it would have moved.
#   jobprobe_two_jobs.sh JOBPROBE ARCPROBE
set -u
JOBPROBE=$1
ARCPROBE=$2
# shellcheck source=jobprobe_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/jobprobe_lib.sh"
jobprobe_needs flock sha256sum stat

T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
jobprobe_home "$T"

in_listing() {  # name: among the names of the last listing
  grep -qxF "$1" <<<"$listing"
}

formats=(Zip Lha Bh)
rounds=50
for format in "${formats[@]}"; do
  mkdir -p "$T/$format/src"
  echo seed >"$T/$format/src/seed.txt"
  "$JOBPROBE" add "$T/$format/a.$(ext $format)" --format $format "$T/$format/src/seed.txt" >/dev/null 2>&1 ||
    fail "$format: first add"
done

# Each round's outcome: later rounds only add entries, so the archives are listed once at the end.
outcomes=()
for ((round = 0; round < rounds; round++)); do
  format=${formats[round % 3]}
  W=$T/$format
  A=$W/a.$(ext $format)
  move=()
  ((round % 2)) && move=(--move)
  for j in 1 2; do echo "$round $j" >"$W/src/f${round}_$j.txt"; done
  "$JOBPROBE" update "$A" --format $format "${move[@]}" "$W/src/f${round}_1.txt" 2>"$W/log1" &
  p1=$!
  "$JOBPROBE" update "$A" --format $format "${move[@]}" "$W/src/f${round}_2.txt" 2>"$W/log2" &
  p2=$!
  wait $p1; s1=$?
  wait $p2; s2=$?
  for j in 1 2; do
    status=s$j
    name=f${round}_$j.txt
    outcomes+=("$format $name ${!status}")
    if [ "${!status}" -ne 0 ]; then
      grep -q "Parcelon \[error\]" "$W/log$j" || fail "$format $name: failed (${!status}) without a message"
      [ -f "$W/src/$name" ] || fail "$format $name: its job failed, and it left the disk"
    fi
  done
done
for format in "${formats[@]}"; do
  A=$T/$format/a.$(ext $format)
  "$ARCPROBE" test "$A" >/dev/null 2>&1 || fail "$format: the archive does not test"
  listing=$("$ARCPROBE" list "$A" 2>/dev/null | cut -f1)
  for outcome in "${outcomes[@]}"; do
    set -- $outcome
    [ "$1" = "$format" ] || continue
    if [ "$3" -eq 0 ]; then
      in_listing "$2" || fail "$format $2: its job succeeded but it is not in the archive"
    fi
    [ -f "$T/$format/src/$2" ] || in_listing "$2" || fail "$format $2: lost (neither on disk nor in the archive)"
  done
done
for format in "${formats[@]}"; do
  lock=$(lock_of "$T/$format/a.$(ext $format)")
  [ ! -e "$lock" ] || fail "$format: the lock file was left: $lock"
done

# A lock held elsewhere for longer than a job waits: the job gives up. The lock is named after the
# real path of the archive's folder and its case-folded name, in the user's lock folder (see
# lock_of), whatever TMPDIR and XDG_RUNTIME_DIR say.
# Both cases run side by side, on two archives.
mkdir -p -m 700 "$(dirname "$(lock_folder)")" && mkdir -p -m 700 "$(lock_folder)"
held() {  # verb format: the job under a held lock; its status goes to $W/status
  local verb=$1 format=$2 W=$T/$2 A=$T/$2/a.$(ext $2)
  if [ "$verb" = update ]; then
    flock "$(lock_of "$A")" "$JOBPROBE" update "$A" --format "$format" --move "$W/src/late.txt" 2>"$W/log"
  else
    flock "$(lock_of "$A")" "$JOBPROBE" delete "$A" seed.txt 2>"$W/log"
  fi
  echo $? >"$W/status"
}
cases=("update Zip" "delete Bh")
for c in "${cases[@]}"; do
  set -- $c
  echo late >"$T/$2/src/late.txt"
  sum "$T/$2/a.$(ext $2)" >"$T/$2/before"
  held "$1" "$2" &
done
wait
for c in "${cases[@]}"; do
  set -- $c
  W=$T/$2
  [ "$(cat "$W/status")" = 1 ] || fail "$c under a held lock: exit status $(cat "$W/status")"
  grep -q "Another job is writing this archive" "$W/log" || fail "$c under a held lock: no message ($(cat "$W/log"))"
  [ "$(sum "$W/a.$(ext $2)")" = "$(cat "$W/before")" ] || fail "$c under a held lock: the archive changed"
  [ -f "$W/src/late.txt" ] || fail "$c under a held lock: the file to move left the disk"
done

if [ $failures -ne 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "two jobs at once never lost a file"
