#!/bin/bash
# Definition files that are no files to read must not stop a job: a ".Qdx" beside the archive
# that is a pipe nobody writes to, or a link to /dev/zero, and a definition whose Count says
# 2147483647. Every job and rebuild ends (a hang is a failure after 20 s), says what it could
# not do, and leaves the pipe and the link as they were.
#   jobprobe_hostile_definitions.sh JOBPROBE
set -u
JOBPROBE=$1
# shellcheck source=jobprobe_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/jobprobe_lib.sh"
jobprobe_needs timeout mkfifo

T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
jobprobe_home "$T"
newer=0

# run NAME CMD...: the command must end by itself; its status is left in $status.
run() {
  local name=$1
  shift
  local s=$(date +%s%N)
  timeout -s KILL 20 "$@" 2>"$T/log" >/dev/null
  status=$?
  [ -z "${TIMES:-}" ] || echo "$name: $((($(date +%s%N) - s) / 1000000)) ms"
  [ $status -ne 137 ] || fail "$name: still running after 20 s"
}

for format in Zip Lha Bh; do
  e=$(ext $format)
  W=$T/$format
  mkdir -p "$W/src"
  echo one >"$W/src/one.txt"
  echo two >"$W/src/two.txt"
  "$JOBPROBE" add "$W/a.$e" --format $format "$W/src/one.txt" >/dev/null 2>&1 || fail "$format: first add"

  for kind in pipe zero; do
    rm -f "$W/a.Qdx"
    if [ $kind = pipe ]; then mkfifo "$W/a.Qdx"; else ln -s /dev/zero "$W/a.Qdx"; fi
    newer=$((newer + 1))
    touch -d "+$newer hours" "$W/src/two.txt"  # newer than its entry at every update
    run "$format $kind: update" "$JOBPROBE" update "$W/a.$e" --format $format "$W/src/two.txt"
    [ $status -eq 0 ] || fail "$format $kind: update exit $status ($(cat "$T/log"))"
    grep -q "The definition file cannot be read" "$T/log" || fail "$format $kind: update said nothing ($(cat "$T/log"))"
    run "$format $kind: rebuild" "$JOBPROBE" rebuild "$W/a.Qdx"
    [ $status -ne 0 ] || fail "$format $kind: rebuild exit 0"
    grep -q "File log not available" "$T/log" || fail "$format $kind: rebuild said nothing ($(cat "$T/log"))"
    if [ $kind = pipe ]; then
      [ -p "$W/a.Qdx" ] || fail "$format: the pipe was replaced"
    else
      [ "$(readlink "$W/a.Qdx")" = /dev/zero ] || fail "$format: the link was replaced"
    fi
  done

  # Count far beyond the keys present: the update records its file, the rebuild takes the one
  # source there is.
  rm -f "$W/a.Qdx"
  printf '[Location]\nFile=%s\nType=%s\n\n[Contents]\nCount=2147483647\nFile0=%s\n' \
    "$W/a.$e" $format "$W/src/one.txt" >"$W/a.Qdx"
  touch -d '+9 hours' "$W/src/two.txt"
  run "$format count: update" "$JOBPROBE" update "$W/a.$e" --format $format "$W/src/two.txt"
  [ $status -eq 0 ] || fail "$format count: update exit $status ($(cat "$T/log"))"
  grep -q "has been updated" "$T/log" || fail "$format count: update said nothing ($(cat "$T/log"))"
  grep -q "^File1=.*two.txt" "$W/a.Qdx" || fail "$format count: the new source was not recorded ($(cat "$W/a.Qdx"))"
  run "$format count: rebuild" "$JOBPROBE" rebuild "$W/a.Qdx"
  [ $status -eq 0 ] || fail "$format count: rebuild exit $status ($(cat "$T/log"))"
done

[ $failures -eq 0 ] && echo "all hostile definitions ended" && exit 0
echo "$failures failure(s)"
exit 1
