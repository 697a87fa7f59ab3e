#!/usr/bin/env bash
# Drives the real parcelon under Xvfb with keys and clicks only through Find in the found
# archives: File > Last Archive, Scan, Find "*.txt", Continue to the end, Back. The definitions
# beside the archives it searched stay (the one beside the first found archive too, which the
# found list's focus used to list inside Find's own listing and delete as "empty"); at the end no
# archive is open and Extract does nothing. Then Esc that closes the Extract dialog leaves the
# open archive open. Checked on disk with unzip; a screenshot of every step is kept.
# Usage: find_in_archives.sh PARCELON JOBPROBE REVIEW_FOLDER
set -euo pipefail
parcelon=${1:?usage: find_in_archives.sh PARCELON JOBPROBE REVIEW_FOLDER}
jobprobe=${2:?usage: find_in_archives.sh PARCELON JOBPROBE REVIEW_FOLDER}
review=${3:?usage: find_in_archives.sh PARCELON JOBPROBE REVIEW_FOLDER}
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=fresh_home.sh
source "$(dirname "${BASH_SOURCE[0]}")/fresh_home.sh"
walk_needs_tools "find in archives" Xvfb xdotool zip unzip
walk_needs_programs "find in archives" "$parcelon" "$jobprobe"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fresh_home "$work"
mkdir -p "$work/src" "$work/found" "$work/open"
noise_bytes 3000 42 >"$work/src/data.bin"
printf 'Read me first.\n' >"$work/src/readme.txt"
# Three archives, only the second with a text file; our own jobs write the first and the third
# with their definitions beside them.
QT_QPA_PLATFORM=offscreen "$jobprobe" add "$work/found/a.zip" --format Zip --definition "$work/src/data.bin" 2>/dev/null
QT_QPA_PLATFORM=offscreen "$jobprobe" add "$work/found/c.zip" --format Zip --definition "$work/src/data.bin" 2>/dev/null
(cd "$work/src" && zip -q "$work/found/b.zip" readme.txt data.bin && zip -q "$work/open/x.zip" readme.txt data.bin)
[ -f "$work/found/a.Qdx" ] && [ -f "$work/found/c.Qdx" ] || { echo "find in archives: jobprobe wrote no definition" >&2; exit 1; }
sum_before=$(cd "$work/found" && md5sum a.Qdx c.Qdx)

cat >"$work/drive.sh" <<'DRIVE'
#!/usr/bin/env bash
set -euo pipefail
work=$1 parcelon=$2 here=$3
shots=$work/shots log=$work/listed.log
# shellcheck source=xvfb_lib.sh
. "$here/xvfb_lib.sh"
found=$work/found
# Fails when a message box captioned "Parcelon" is up.
no_message() {
  if xdotool search --onlyvisible --name '^Parcelon$' >/dev/null 2>&1; then fail "a message box is up: $1"; fi
}

# 1. Start; first run: the association question.
"$parcelon" &
pid=$!
trap 'kill $pid 2>/dev/null || true' EXIT
win=$(answer_first_start)
xdotool windowmove "$win" 0 0
wait_log "geometry PTShellCombo1 " >/dev/null || fail "the window never logged its layout"
go_to "$found" 5

# 2. File > Last Archive, Scan in the tree's folder: the three archives in the found view.
note "panes special view"
keys_to "$win" alt+f
xdotool key a
wait_dialog Form11
shot 01-last-archives
dlg=$(find_window '^Last archive files $') || fail "the last archives dialog did not show"
keys_to "$dlg" alt+s
wait_window_gone '^Last archive files $' || fail "the last archives dialog did not close"
wait_new "panes special view"
shot 02-found-view

# 3. Find "*.txt": the walk stops at b.zip; nothing was called empty, no definition went.
click find || fail "the find button is not shown"
wait_dialog findfile
dlg=$(find_window '^Find file$') || fail "the Find dialog did not show"
xdotool windowfocus --sync "$dlg" type --delay 20 '*.txt'
shot 03-find-dialog
keys_to "$dlg" Return
wait_log "find $found/b.zip	1" >/dev/null || fail "Find did not stop at b.zip"
no_message "after Find"
[ -f "$found/a.Qdx" ] && [ -f "$found/c.Qdx" ] || fail "Find deleted a definition: $(ls "$found")"
shot 04-found-b

# 4. Continue: no further archive holds a text file; the walk ends with no archive open.
note "find 	0"
click nextfile || fail "the Continue button is not shown"
wait_new "find 	0"
no_message "after Continue"
shot 05-continued-to-the-end

# 5. Back to the folders.
note "panes normal view"
click backtoexplorer || fail "the Back button is not shown"
wait_new "panes normal view"
no_message "after Back"
shot 06-back

# 6. Extract does nothing now: its button is off. The click is followed by File > Last Archive,
#    whose dialog shows only when no Extract dialog holds the window.
click Extract || fail "the Extract button has no place"
keys_to "$win" alt+f
xdotool key a
wait_dialog Form11
grep -q '^shown Form6$' "$log" && fail "Extract opened its dialog with no archive shown"
shot 07-extract-did-nothing
dlg=$(find_window '^Last archive files $') || fail "the last archives dialog did not show"
keys_to "$dlg" Escape
wait_window_gone '^Last archive files $' || fail "the last archives dialog did not close"

# 7. Esc that closes the Extract dialog leaves the archive open: Extract opens its dialog again.
go_to "$work/open" 1
click PTShellList1 40 26
line=$(wait_listed "$work/open/x.zip") || fail "x.zip was not listed"
expect_rows_in_view "$line" 2 || fail "x.zip shows the wrong rows"
click ExtListView1 40 26
click Extract
wait_dialog Form6
dlg=$(find_window '^Extract') || fail "the Extract dialog did not show"
shot 08-extract-dialog
keys_to "$dlg" Escape
wait_window_gone '^Extract' || fail "Esc did not close the Extract dialog"
click Extract
wait_dialog Form6
shot 09-extract-again
dlg=$(find_window '^Extract') || fail "the Extract dialog did not show again"
keys_to "$dlg" Escape
wait_window_gone '^Extract' || fail "Esc did not close the Extract dialog"

exit_parcelon "$win" "$pid"
trap - EXIT
DRIVE
status=0
timeout 300 bash "$here/xvfb_session.sh" bash "$work/drive.sh" "$work" "$parcelon" "$here" || status=$?
mkdir -p "$review"
cp "$work"/shots/*.png "$review"/ 2>/dev/null || true
[ "$status" -eq 0 ] || { echo "find in archives: failed; the log:" >&2; cat "$work/listed.log" >&2 || true; exit 1; }
[ "$(cd "$work/found" && md5sum a.Qdx c.Qdx)" = "$sum_before" ] || { echo "find in archives: a definition changed" >&2; exit 1; }
for archive in found/a.zip found/b.zip found/c.zip open/x.zip; do
  unzip -tq "$work/$archive" >/dev/null || { echo "find in archives: $archive was damaged" >&2; exit 1; }
done
[ "$(find "$work/found" -mindepth 1 | wc -l)" -eq 5 ] || { echo "find in archives: the folder changed: $(ls "$work/found")" >&2; exit 1; }
echo "find in archives: screenshots in $review"
