#!/bin/bash
# Another program (one that takes no job lock) puts its file at the archive's name while a job
# writes the archive: the job, as the command line runs it, exits non-zero, says so under the
# archive's name, keeps the other program's file as it is and leaves no work file. Each job stops
# itself (SIGSTOP) at its writer's first progress report, the other file is moved to the
# archive's name, and the job goes on. The cases: an archive missing at the start (Zip, Lha,
# Bh), an update of each format, a Zip delete, a comment, and a ZIP with bytes after its end
# record (which libzip writes as a whole).
#   jobprobe_other_programs.sh JOBPROBE
set -u
JOBPROBE=$1
# shellcheck source=jobprobe_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/jobprobe_lib.sh"
jobprobe_needs zip head grep cmp cut

T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
jobprobe_home "$T"
mkdir -p "$T/src"
head -c 300000 /dev/urandom >"$T/src/big.bin"
head -c 2000000 /dev/urandom >"$T/src/huge.bin"
echo small >"$T/src/small.txt"
echo "someone else's file" >"$T/theirs"

# Until the job has stopped itself at its writer's first progress report (the archive read, its
# stamp taken, the new archive being written); false when it ended first.
wait_for_stop() {  # pid
  local i state
  for i in $(seq 1 6000); do
    state=$(cut -d' ' -f3 /proc/"$1"/stat 2>/dev/null) || return 1
    [ "$state" = T ] && return 0
    sleep 0.01
  done
  return 1
}

run_case() {  # name format archive-ext setup jobprobe-arguments...
  local name=$1 format=$2 e=$3 setup=$4
  shift 4
  local W=$T/case-$RANDOM$RANDOM A pid status left
  mkdir -p "$W"
  A=$W/a.$e
  case $setup in
    missing) ;;
    job) "$JOBPROBE" add "$A" --format "$format" "$T/src/small.txt" >/dev/null 2>&1 || { fail "$name: first add"; return; } ;;
    stored) (cd "$T/src" && zip -q -0 "$A" small.txt huge.bin) || { fail "$name: zip"; return; } ;;
    trailing) (cd "$T/src" && zip -q -0 "$A" small.txt huge.bin) && printf '0123456789abcdef' >>"$A" ||
      { fail "$name: zip"; return; } ;;
  esac
  JOBPROBE_STOP_AT_PROGRESS=1 "$JOBPROBE" "${@/ARCHIVE/$A}" 2>"$W.log" >/dev/null &
  pid=$!
  if ! wait_for_stop "$pid"; then
    wait "$pid"
    fail "$name: the job ended before it reported progress ($(tr '\n' ' ' <"$W.log"))"
    return
  fi
  cp "$T/theirs" "$W/theirs" && mv "$W/theirs" "$A"
  kill -CONT "$pid"
  wait "$pid"
  status=$?
  [ "$status" -eq 1 ] || fail "$name: exit status $status"
  cmp -s "$A" "$T/theirs" || fail "$name: the other program's file was not kept"
  grep -qF "Parcelon [error] $A The archive was changed by another program while the job ran: it is left as it is" \
    "$W.log" || fail "$name: no message naming the archive ($(tr '\n' ' ' <"$W.log"))"
  grep -q "has been \(added\|refreshed\|updated\)" "$W.log" && fail "$name: the success box was shown"
  left=$(cd "$W" && find . -mindepth 1 ! -name "a.$e" -printf '%P ')
  [ -z "$left" ] || fail "$name: left beside the archive: $left"
}

run_case "Zip, missing at the start" Zip zip missing add ARCHIVE --format Zip "$T/src/big.bin"
run_case "Lha, missing at the start" Lha LZH missing add ARCHIVE --format Lha "$T/src/big.bin"
run_case "Bh, missing at the start" Bh BH missing add ARCHIVE --format Bh "$T/src/big.bin"
run_case "Zip update" Zip zip job update ARCHIVE --format Zip "$T/src/big.bin"
run_case "Lha update" Lha LZH job update ARCHIVE --format Lha "$T/src/big.bin"
run_case "Bh update" Bh BH job update ARCHIVE --format Bh "$T/src/big.bin"
run_case "Zip delete" Zip zip stored delete ARCHIVE small.txt
run_case "comment" Zip zip stored comment ARCHIVE "a comment"
run_case "bytes after the end record, update" Zip zip trailing update ARCHIVE --format Zip "$T/src/big.bin"
run_case "bytes after the end record, comment" Zip zip trailing comment ARCHIVE "a comment"

if [ $failures -ne 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "every job kept the other program's file, failed and said so"
