#!/usr/bin/env bash
# Drives the real parcelon under Xvfb with keys and clicks only, through the archive dialogs:
# deletes one of two same-named entries in different folders (Delete), sets an archive comment
# (Ctrl+O) and creates a new archive from files with a file comment (New). Each result is checked on disk with the peers; a screenshot of every dialog is kept.
# Usage: archive_dialogs.sh PARCELON REVIEW_FOLDER
set -euo pipefail
parcelon=${1:?usage: archive_dialogs.sh PARCELON REVIEW_FOLDER}
review=${2:?usage: archive_dialogs.sh PARCELON REVIEW_FOLDER}
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=fresh_home.sh
source "$(dirname "${BASH_SOURCE[0]}")/fresh_home.sh"
walk_needs_tools "archive dialogs" Xvfb xdotool zip unzip zipinfo
walk_needs_programs "archive dialogs" "$parcelon"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fresh_home "$work"
mkdir -p "$work/src/sub" "$work/dup/a" "$work/dup/b" "$work/out"
printf 'first file\n' >"$work/src/one.txt"
seq 1 2000 >"$work/src/two.txt"
printf 'third\n' >"$work/src/sub/three.txt"
printf 'added later\n' >"$work/src/zlater.txt"
printf 'first same\n' >"$work/dup/a/same.txt"
printf 'second same\n' >"$work/dup/b/same.txt"
printf 'kept\n' >"$work/dup/keep.txt"
(cd "$work/dup" && zip -q dup.zip a/same.txt b/same.txt keep.txt)

cat >"$work/drive.sh" <<'DRIVE'
#!/usr/bin/env bash
set -euo pipefail
work=$1 parcelon=$2 here=$3
shots=$work/shots log=$work/listed.log
# shellcheck source=xvfb_lib.sh
. "$here/xvfb_lib.sh"
# Waits for whichever of two windows shows first (at most 20 s); prints "1 ID" or "2 ID".
either_window() {  # title-regex-1 title-regex-2
  local i id
  for i in $(seq 1 200); do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1) && [ -n "$id" ] && { echo "1 $id"; return 0; }
    id=$(xdotool search --onlyvisible --name "$2" 2>/dev/null | head -1) && [ -n "$id" ] && { echo "2 $id"; return 0; }
    sleep 0.1
  done
  return 1
}
comment_is() { local c; c=$(unzip -z "$work/dup/dup.zip") && grep -qF "$1" <<<"$c"; }

# 1. Start with the archive of two same-named entries; first run: the association question.
"$parcelon" "$work/dup/dup.zip" &
pid=$!
trap 'kill $pid 2>/dev/null || true' EXIT
win=$(answer_first_start)
xdotool windowmove "$win" 0 0
line=$(wait_listed "$work/dup/dup.zip")
expect_rows_in_view "$line" 3

# 2. Delete the second same.txt (folder b): its row is chosen with the keys, then Delete.
click ExtListView1 60 30
keys_to "$win" Home Down
click Delete
ddlg=$(find_window '^Delete ') || fail "the delete dialog did not show"
wait_dialog Deleteform
shot 01-delete-dialog
keys_to "$ddlg" Return
wait_log "$work/dup/dup.zip	2	" >/dev/null || fail "the archive was not listed again with two rows"
names=$(unzip -Z1 "$work/dup/dup.zip" | sort | tr '\n' ' ')
[ "$names" = "a/same.txt keep.txt " ] || fail "after the delete the archive holds: $names"
unzip -tq "$work/dup/dup.zip" >/dev/null || fail "unzip -t refuses the archive after the delete"
shot 02-after-delete

# 3. The comment: Ctrl+O, an address and a line of text, Enter.
keys_to "$win" ctrl+o
cdlg=$(find_window '^Add comments to dup.zip$') || fail "the comment dialog did not show"
wait_dialog Form4
click Form4.Url
xdotool type --delay 5 "http://example.com/parcelon"
xdotool key Tab
xdotool type --delay 5 "Made by the archive dialogs walk-through"
shot 03-comment-dialog
xdotool key alt+o
wait_for "the comment" comment_is "{http://example.com/parcelon}Made by the archive dialogs walk-through"
unzip -tq "$work/dup/dup.zip" >/dev/null || fail "unzip -t refuses the archive after the comment"

# 4. New archive: the files of src, one of them with a comment, under a typed name.
click New
ndlg=$(find_window '^New Archive file$') || fail "the New archive dialog did not show"
wait_dialog NewForm
win=$ndlg
click NewForm.PTShellCombo1
xdotool key ctrl+a
xdotool type --delay 5 "$work/src"
xdotool key Return
wait_quiet
click NewForm.Edit1
xdotool key ctrl+a
xdotool type --delay 5 "$work/out/fromfiles"
# The file list fills in the background: until its rows are there, Ctrl+A and Ctrl+S collect
# nothing and the comment command says "You must select an item"; then they are tried again.
fdlg=
for _ in $(seq 1 8); do
  click NewForm.PTShellList1 60 30
  xdotool key ctrl+a ctrl+s
  click NewForm.Selection 60 30
  xdotool key ctrl+q
  read -r which id < <(either_window '^Add comments to  ' '^Parcelon$') || fail "neither the file comment dialog nor a message showed"
  if [ "$which" = 1 ]; then fdlg=$id; break; fi
  keys_to "$id" Return
  wait_window_gone '^Parcelon$'
done
[ -n "$fdlg" ] || fail "the file comment dialog did not show"
# The text goes in only once the dialog is laid out and its text box has the keys: a slower
# program (the sanitizer build) maps the window before its box takes focus.
wait_dialog filecommentform
win=$fdlg
click filecommentform.SRichEdit1
xdotool type --delay 5 "the first file"
shot 04-file-comment-dialog
keys_to "$fdlg" alt+o
wait_window_gone '^Add comments to  '
shot 05-new-archive-dialog
keys_to "$ndlg" alt+n
mdlg=$(find_window '^Parcelon$') || fail "no closing message after the new archive"
shot 06-new-archive-written
keys_to "$mdlg" Return
line=$(wait_listed "$work/out/fromfiles.ZIP")
win=$(find_window '^Parcelnav ?$')
unzip -tq "$work/out/fromfiles.ZIP" >/dev/null || fail "unzip -t refuses the new archive"
listed=$(unzip -Z1 "$work/out/fromfiles.ZIP" | sed 's|.*/||' | sort | tr '\n' ' ')
[ "$listed" = "one.txt two.txt zlater.txt " ] || fail "the new archive holds: $listed"
# Whole outputs are searched: with pipefail, grep -q ending early would fail the pipe.
details=$(zipinfo -v "$work/out/fromfiles.ZIP")
grep -qF "the first file" <<<"$details" || fail "zipinfo shows no file comment"
[ -f "$work/out/fromfiles.Qdx" ] || fail "no definition beside the new archive"
shot 07-new-archive-listed

# 5. File > Exit.
keys_to "$win" alt+f e
wait_exit "$pid" 100 || fail "parcelon did not end"
trap - EXIT
DRIVE
status=0
timeout 300 bash "$here/../xvfb/xvfb_session.sh" bash "$work/drive.sh" "$work" "$parcelon" "$here" || status=$?
mkdir -p "$review"
cp "$work"/shots/*.png "$review"/ 2>/dev/null || true
[ "$status" -eq 0 ] || { echo "archive dialogs: failed; the log:" >&2; cat "$work/listed.log" >&2 || true; exit 1; }
echo "archive dialogs: screenshots in $review"
