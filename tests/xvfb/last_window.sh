#!/usr/bin/env bash
# The programs end when they are asked to, whatever they are doing. Under Xvfb with a window
# manager (openbox), keys only:
#  1. Parcelon adds a large file to an open ZIP; the window's close (Alt+F4) while the progress
#     window shows stops the job ("Operation aborted") and, once that is answered, ends the
#     program: the ZIP is byte-identical, no work file is left beside it, and a new start is a
#     program of its own (never "was already started").
#  2. Parcelpeek started on an empty "new.zip" shows its New dialog; one SIGTERM then ends the
#     program, and its window never opens.
# Screenshots of every step are kept for review.
# Usage: last_window.sh PARCELON PARCELPEEK REVIEW_FOLDER
set -euo pipefail
parcelon=${1:?usage: last_window.sh PARCELON PARCELPEEK REVIEW_FOLDER}
peek=${2:?usage: last_window.sh PARCELON PARCELPEEK REVIEW_FOLDER}
review=${3:?usage: last_window.sh PARCELON PARCELPEEK REVIEW_FOLDER}
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=fresh_home.sh
source "$(dirname "${BASH_SOURCE[0]}")/fresh_home.sh"
walk_needs_tools "last window" Xvfb xdotool xprop openbox zip unzip cmp python3
walk_needs_programs "last window" "$parcelon" "$peek"
work=$(mktemp -d)
trap 'mkdir -p "$review"; rm -f "$review"/*.png; cp "$work"/shots/*.png "$review"/ 2>/dev/null || true; rm -rf "$work"' EXIT
fresh_home "$work"
mkdir -p "$work/z" "$work/src" "$work/peek"
printf 'base\n' >"$work/z/base.txt"
(cd "$work/z" && zip -q base.zip base.txt && rm base.txt)
cp "$work/z/base.zip" "$work/base-before.zip"
# Enough bytes that do not compress for the job to run for a while.
for i in $(seq 1 8); do noise_bytes $((32 * 1024 * 1024)) $((60 + i)); done >"$work/src/big.bin"
: >"$work/peek/new.zip"

cat >"$work/drive.sh" <<'DRIVE'
set -euo pipefail
work=$1 parcelon=$2 peek=$3 lib=$4
shots=$work/shots log=$work/listed.log
source "$lib"
pid= wm=
trap 'kill $pid $wm 2>/dev/null || true' EXIT

# The window manager: it gives the windows their close (Alt+F4). Its themes lie in the system's
# data folders, which the fresh home hides.
XDG_DATA_DIRS=/usr/local/share:/usr/share openbox --sm-disable >"$work/openbox.out" 2>&1 &
wm=$!
wait_for "the window manager" sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"'

# 1. Parcelon: the window closed while a job adds the large file to the open ZIP.
"$parcelon" "$work/z/base.zip" >>"$work/parcelon.out" 2>&1 &
pid=$!
win=$(answer_first_start)
xdotool windowmove "$win" 0 0
wait_listed "$work/z/base.zip" >/dev/null || fail "the ZIP was not listed"
go_to "$work/src" 1
click PTShellList1 40 26
shot 01-big-file-selected
click AddtoZip
wait_dialog Statusform
# At once, not once the screen is still: the job would run on meanwhile.
"$SCREEN_GRAB" "$shots/02-job-running.png"
keys_to "$win" alt+F4
# The job says it stopped; its OK ends the program.
msg=$(find_window '^Parcelon$' 30) || fail "the job did not say it stopped"
wait_quiet
shot 03-job-aborted
keys_to "$msg" Return
status=0
wait_exit "$pid" 100 || status=$?
if kill -0 "$pid" 2>/dev/null; then shot 03a-still-running; fail "the window's close during the job did not end the program"; fi
[ "$status" -eq 0 ] || fail "parcelon ended with status $status after the window's close"
shot 04-ended
cmp "$work/z/base.zip" "$work/base-before.zip" || fail "the ZIP changed"
unzip -tq "$work/z/base.zip" >/dev/null || fail "unzip -t refuses the ZIP"
left=$(ls -A "$work/z")
[ "$left" = "base.zip" ] || fail "the job left beside the ZIP: $left"

# A new start is a program of its own.
"$parcelon" >>"$work/again.out" 2>&1 &
pid=$!
win=$(answer_first_start)
wait_quiet
shot 05-a-new-start
if xdotool search --onlyvisible --name '^Parcelon$' >/dev/null 2>&1 || grep -q "was already started" "$work/again.out"; then
  fail "the new start found the earlier copy running"
fi
exit_parcelon "$win" "$pid"

# 2. Parcelpeek: one SIGTERM while its start-up shows the New dialog ends it.
# A log of its own: the viewer's window would log its controls there.
log=$work/peek.log
PARCELON_LISTING_LOG=$log "$peek" "$work/peek/new.zip" >>"$work/peek.out" 2>&1 &
pid=$!
wait_log "shown " >/dev/null || fail "the viewer's start-up showed no dialog"
wait_quiet
shot 06-viewer-new-dialog
grep '^shown ' "$log" | tail -1 >&2
kill -TERM "$pid"
status=0
wait_exit "$pid" 100 || status=$?
if kill -0 "$pid" 2>/dev/null; then
  wait_quiet
  shot 07a-viewer-still-running
  fail "SIGTERM during the viewer's start-up did not end it"
fi
[ "$status" -eq 0 ] || fail "parcelpeek ended with status $status after SIGTERM"
shot 07-viewer-ended
if grep -q '^geometry ExtListView1 ' "$log" || xdotool search --onlyvisible --name '^Parcelon  viewer' >/dev/null 2>&1; then
  fail "the viewer's window opened after the stop request"
fi
DRIVE

status=0
timeout 300 bash "$here/xvfb_session.sh" bash "$work/drive.sh" "$work" "$parcelon" "$peek" "$here/xvfb_lib.sh" || status=$?
if [ "$status" -ne 0 ]; then
  echo "last window: failed; the logs:" >&2
  cat "$work/listed.log" "$work"/parcelon.out "$work"/again.out "$work/peek.log" "$work"/peek.out >&2 2>/dev/null || true
  exit 1
fi
echo "last window: screenshots in $review"
