#!/bin/bash
# Jobs killed (SIGKILL) at random moments leave nothing that lasts: for Zip, Lha and Bh, 50 jobs
# each (add over the archive, update, refresh, delete, and for Zip a comment) are killed after a
# seeded random delay within a job's length, about half of them with named temporaries forced (as
# on file systems without anonymous files). After each kill the archive is either the old one,
# byte for byte, or a complete new one its peer tool tests; and once the next job on the archive
# has run, its folder holds the archive alone and the temporary folder nothing at all. No
# leftover ever takes the archive's name: when the user deletes the archive after a kill, the
# next job leaves the name free; and a planted file of a work file's shape is removed, never
# made the archive.
#   jobprobe_killed_jobs.sh JOBPROBE ARCPROBE     (SEED=n repeats a run)
set -u
JOBPROBE=$1
ARCPROBE=$2
# shellcheck source=jobprobe_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/jobprobe_lib.sh"
jobprobe_needs unzip lhasa sha256sum timeout head seq
SEED=${SEED:-$(( $(date +%s) % 100000 ))}
echo "seed $SEED"

T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
mkdir -p "$T/src"
# Large enough that a job takes a while: one part that does not compress, one that does.
head -c 400000 /dev/urandom >"$T/src/noise.bin"
seq 1 40000 >"$T/src/count.txt"
echo kept >"$T/src/kept.txt"

tests_whole() {  # format archive
  case $1 in
    Zip) unzip -tq "$2" >/dev/null 2>&1 ;;
    Lha) lhasa t "$2" >/dev/null 2>&1 ;;
    Bh) "$ARCPROBE" test -q "$2" >/dev/null 2>&1 ;;
  esac
}

now_ms() { echo $(( $(date +%s%N) / 1000000 )); }

# One format's 50 killed jobs, in a folder of its own; prints its failures.
run_format() {  # format seed
  local format=$1 e dir A verb pid delay before length start i stamp left
  local failed=0
  RANDOM=$2
  e=$(ext "$format")
  dir=$T/$format
  # A home, settings and trash of its own: the formats run side by side.
  jobprobe_home "$T/home-$format"
  export TMPDIR=$T/tmp-$format
  mkdir -p "$dir" "$TMPDIR"
  A=$dir/a.$e
  start=$(now_ms)
  "$JOBPROBE" add "$A" --format "$format" "$T/src/kept.txt" "$T/src/noise.bin" "$T/src/count.txt" 2>"$dir.log" ||
    { echo "FAIL: $format: the first add: $(tr '\n' ' ' <"$dir.log")"; return; }
  length=$(( $(now_ms) - start + 50 ))
  stamp=$(date +%s)
  for i in $(seq 1 50); do
    # Newer sources every time, so that update and refresh have work (DOS times keep 2 s).
    stamp=$((stamp + 2))
    touch -d "@$stamp" "$T/src/noise.bin" "$T/src/count.txt" 2>/dev/null
    verbs=4
    [ "$format" = Zip ] && verbs=5
    case $((RANDOM % verbs)) in
      0) verb=(add "$A" --format "$format" "$T/src/noise.bin" "$T/src/count.txt") ;;
      1) verb=(update "$A" --format "$format" "$T/src/noise.bin" "$T/src/count.txt") ;;
      2) verb=(refresh "$A" --format "$format" "$T/src/noise.bin" "$T/src/count.txt") ;;
      3) verb=(delete "$A" count.txt) ;;
      4) verb=(comment "$A" "comment $i") ;;
    esac
    named=$((RANDOM % 2))
    before=$(sum "$A")
    delay=$((RANDOM * 32768 + RANDOM))
    delay=$((delay % length))
    JOBPROBE_NAMED_TEMPORARIES=$named "$JOBPROBE" "${verb[@]}" >/dev/null 2>&1 &
    pid=$!
    sleep "$((delay / 1000)).$(printf %03d $((delay % 1000)))"
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    if [ ! -f "$A" ]; then
      echo "FAIL: $format job $i (${verb[0]}, killed after ${delay} ms): no archive left"
      failed=1
      break
    fi
    if [ "$(sum "$A")" != "$before" ] && ! tests_whole "$format" "$A"; then
      echo "FAIL: $format job $i (${verb[0]}, killed after ${delay} ms): the archive is neither the old one nor whole"
      failed=1
    fi
    verb[0]="${verb[0]} (named $named)"
    # Now and then a file of a work file's shape from elsewhere (its maker is gone), or the user
    # deleting the archive: neither ever makes a leftover the archive.
    planted=$dir/.parcelon-job-$pid-plant1-a.$e
    [ $((RANDOM % 5)) -eq 0 ] && echo planted >"$planted"
    deleted=0
    if [ $((RANDOM % 8)) -eq 0 ]; then
      deleted=1
      rm -f "$A"
    fi
    # The next job on the archive (one that finds nothing to delete) clears what the kill left.
    timeout 60 "$JOBPROBE" delete "$A" no-such-entry >/dev/null 2>&1
    if [ $deleted -eq 1 ]; then
      if [ -e "$A" ]; then
        echo "FAIL: $format job $i (${verb[0]}, killed after ${delay} ms): a leftover took the deleted archive's name"
        failed=1
        break
      fi
      # (Only the file no format's loop touches: a source changed while it is read fails an add.)
      "$JOBPROBE" add "$A" --format "$format" "$T/src/kept.txt" >/dev/null 2>"$dir.log" ||
        { echo "FAIL: $format job $i: the add after the user deleted the archive failed: $(tr '\n' ' ' <"$dir.log")"; failed=1; break; }
    fi
    [ "$(head -c 7 "$A")" != planted ] ||
      { echo "FAIL: $format job $i (${verb[0]}): a planted work file became the archive"; failed=1; }
    left=$(cd "$dir" && find . -mindepth 1 ! -name "a.$e" -printf '%P ')
    if [ -n "$left" ]; then
      echo "FAIL: $format job $i (${verb[0]}, killed after ${delay} ms): left beside the archive: $left"
      failed=1
      find "$dir" -mindepth 1 ! -name "a.$e" -delete
    fi
    left=$(find "$TMPDIR" -mindepth 1 -printf '%P ')
    if [ -n "$left" ]; then
      echo "FAIL: $format job $i (${verb[0]}, killed after ${delay} ms): left in TMPDIR: $left"
      failed=1
    fi
    [ $failed -eq 0 ] || break
  done
  tests_whole "$format" "$A" || echo "FAIL: $format: the archive does not test whole at the end"
}

# The formats side by side, each with a seed of its own from the run's.
n=0
for format in Zip Lha Bh; do
  n=$((n + 1))
  run_format $format $((SEED * 3 + n)) >"$T/$format.log" 2>&1 &
done
wait
for format in Zip Lha Bh; do
  while read -r line; do
    case $line in FAIL:*) fail "${line#FAIL: }" ;; esac
  done <"$T/$format.log"
done

if [ $failures -ne 0 ]; then
  echo "$failures failure(s) (seed $SEED)"
  exit 1
fi
echo "150 killed jobs left the old archive or a whole new one, and nothing once the next job ran; no leftover took the archive's name"
