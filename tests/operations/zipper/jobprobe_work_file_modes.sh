#!/bin/bash
# No file a job writes for a private (0600) archive is ever readable by others, under a umask
# that would make new files 0644: jobs of every kind on Zip, Lha and Bh archives are stopped
# (SIGSTOP) at seeded moments, and every file in the archive's folder and the temporary folder,
# named or not (the job's open files, seen through /proc), is checked for bits beyond 0600, and
# the job's umask (/proc/PID/status) is the user's.
#   jobprobe_work_file_modes.sh JOBPROBE     (SEED=n repeats a run)
set -u
JOBPROBE=$1
# shellcheck source=jobprobe_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/jobprobe_lib.sh"
jobprobe_needs stat find head seq
SEED=${SEED:-$(( $(date +%s) % 100000 ))}
echo "seed $SEED"
RANDOM=$SEED
umask 022

T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
jobprobe_home "$T"
export TMPDIR=$T/tmp
mkdir -p "$TMPDIR" "$T/src"
head -c 600000 /dev/urandom >"$T/src/noise.bin"
seq 1 60000 >"$T/src/count.txt"
echo kept >"$T/src/kept.txt"

now_ms() { echo $(( $(date +%s%N) / 1000000 )); }

# Files wider than 0600 in the folders a job writes to, and among the job's open files.
wide_files() {  # pid folder
  find "$2" "$TMPDIR" -type f -perm /0177 -printf '%p (%m) '
  local fd target
  for fd in /proc/"$1"/fd/*; do
    target=$(readlink "$fd" 2>/dev/null) || continue
    case $target in
      "$2"/* | "$TMPDIR"/*)
        local mode
        mode=$(stat -L -c %a "$fd" 2>/dev/null) || continue
        [ $((8#$mode & 8#177)) -eq 0 ] || printf '%s (%s, open) ' "$target" "$mode"
        ;;
    esac
  done
}

for format in Zip Lha Bh; do
  e=$(ext $format)
  dir=$T/$format
  mkdir -p "$dir"
  A=$dir/a.$e
  start=$(now_ms)
  "$JOBPROBE" add "$A" --format $format "$T/src/kept.txt" "$T/src/noise.bin" "$T/src/count.txt" 2>/dev/null ||
    { fail "$format: the first add"; continue; }
  length=$(( $(now_ms) - start + 20 ))
  chmod 600 "$A"
  stamp=$(date +%s)
  for i in $(seq 1 12); do
    stamp=$((stamp + 2))
    touch -d "@$stamp" "$T/src/noise.bin" "$T/src/count.txt"
    case $((i % 4)) in
      0) verb=(add "$A" --format $format "$T/src/noise.bin" "$T/src/count.txt") ;;
      1) verb=(update "$A" --format $format "$T/src/noise.bin" "$T/src/count.txt") ;;
      2) verb=(refresh "$A" --format $format "$T/src/noise.bin" "$T/src/count.txt") ;;
      3) verb=(delete "$A" count.txt) ;;
    esac
    delay=$(( (RANDOM * 32768 + RANDOM) % length ))
    "$JOBPROBE" "${verb[@]}" >/dev/null 2>&1 &
    pid=$!
    sleep "$((delay / 1000)).$(printf %03d $((delay % 1000)))"
    if kill -STOP "$pid" 2>/dev/null; then
      wide=$(wide_files "$pid" "$dir")
      # The files get their modes explicitly: the process keeps the user's umask all along.
      mask=$(sed -n 's/^Umask:[[:space:]]*//p' /proc/"$pid"/status 2>/dev/null)
      kill -CONT "$pid"
      [ -z "$wide" ] || fail "$format ${verb[0]} stopped after ${delay} ms: wider than the archive: $wide"
      [ -z "$mask" ] || [ "$mask" = 0022 ] || fail "$format ${verb[0]} stopped after ${delay} ms: umask $mask"
    fi
    wait "$pid"
    status=$?
    [ $status -le 1 ] || fail "$format ${verb[0]}: exit status $status"
    [ -f "$A" ] || { fail "$format ${verb[0]}: no archive"; break; }
    mode=$(stat -c %a "$A")
    [ $((8#$mode & 8#177)) -eq 0 ] || fail "$format ${verb[0]}: the archive became $mode"
    chmod 600 "$A"
  done
done

if [ $failures -ne 0 ]; then
  echo "$failures failure(s) (seed $SEED)"
  exit 1
fi
echo "no work file of a 0600 archive was ever wider than 0600"
