#!/usr/bin/env bash
# Drives the real parcelon under Xvfb with keys and clicks only through the commands that write
# archives: Quick add of three files into an open ZIP and into an open LZH (no archive of another
# format may appear), a new Bh archive from a folder (New), the deletion of one entry, a comment
# set and read back (Cancel leaves the archive byte-identical), and a refresh after one source
# file changed. Each result is checked on disk with the peers; a screenshot of every step is kept.
# Usage: write_commands.sh PARCELON REVIEW_FOLDER
set -euo pipefail
parcelon=${1:?usage: write_commands.sh PARCELON REVIEW_FOLDER}
review=${2:?usage: write_commands.sh PARCELON REVIEW_FOLDER}
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=fresh_home.sh
source "$(dirname "${BASH_SOURCE[0]}")/fresh_home.sh"
walk_needs_tools "write commands" Xvfb xdotool zip unzip zipnote jlha lhasa cmp
walk_needs_programs "write commands" "$parcelon"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fresh_home "$work"
mkdir -p "$work/src" "$work/z" "$work/l" "$work/out" "$work/bhsrc/sub" "$work/r" "$work/rsrc"
printf 'first file\n' >"$work/src/one.txt"
seq 1 2000 >"$work/src/two.txt"
printf 'third\n' >"$work/src/three.txt"
printf 'base\n' >"$work/z/base.txt"
(cd "$work/z" && zip -q base.zip base.txt && rm base.txt)
printf 'base\n' >"$work/l/base.txt"
# Header level 1: the LHA writer updates levels 0 and 1.
(cd "$work/l" && jlha a1q base.lzh base.txt >/dev/null && rm base.txt)
printf 'alpha\n' >"$work/bhsrc/a.txt"
seq 1 500 >"$work/bhsrc/sub/b.txt"
printf 'old a\n' >"$work/rsrc/a.txt"
printf 'old b\n' >"$work/rsrc/b.txt"
# Stored with their whole path: Refresh finds them from the drive's root.
zip -q "$work/r/r.zip" "$work/rsrc/a.txt" "$work/rsrc/b.txt"

cat >"$work/drive.sh" <<'DRIVE'
#!/usr/bin/env bash
set -euo pipefail
work=$1 parcelon=$2 here=$3
shots=$work/shots log=$work/listed.log
# shellcheck source=xvfb_lib.sh
. "$here/xvfb_lib.sh"
# How many listings of an archive the log holds; waiting for one more than that prints its line.
listings() { grep -cF "$1	" "$log" 2>/dev/null || true; }
wait_listed_again() {  # archive listings-before
  local i
  for i in $(seq 1 300); do
    if [ "$(listings "$1")" -gt "$2" ]; then grep -F "$1	" "$log" | tail -1; return 0; fi
    sleep 0.1
  done
  fail "$1 was not listed again"
}
# The rows of a listing line.
rows_of() { cut -f2 <<<"$1"; }
# Answers the job's closing message (caption "Parcelon") after a screenshot of it.
closing_message() {  # screenshot-name
  local m= i
  # Polled: a search that meets a window while another one closes can fail once.
  for i in $(seq 1 300); do
    m=$(xdotool search --onlyvisible --name '^Parcelon$' 2>/dev/null | head -1) || true
    [ -n "$m" ] && break
    sleep 0.1
  done
  [ -n "$m" ] || fail "no closing message"
  shot "$1"
  keys_to "$m" Return
  wait_window_gone '^Parcelon$'
}
# Selects every file of the folder list (its first row clicked, then Ctrl+A) and runs Quick add.
quick_add_all() {
  click PTShellList1 40 26
  xdotool key ctrl+a
  click AddtoZip
}
no_stray() {  # folder...
  local f stray
  for f in "$@"; do
    stray=$(find "$f" -maxdepth 1 -type f \( -iname '*.lzh' -o -iname '*.zip' -o -iname '*.bh' \) | sort | tr '\n' ' ')
    echo "$f: $stray"
  done
}

# 1. Start on the ZIP archive; first run: the association question.
"$parcelon" "$work/z/base.zip" &
pid=$!
trap 'kill $pid 2>/dev/null || true' EXIT
win=$(answer_first_start)
xdotool windowmove "$win" 0 0
line=$(wait_listed "$work/z/base.zip")
expect_rows_in_view "$line" 1
before=$(no_stray "$work/z" "$work/src")

# 2. Quick add: the three files of src into the open ZIP.
go_to "$work/src" 3
click PTShellList1 40 26
xdotool key ctrl+a
shot 01-zip-three-files-selected
n=$(listings "$work/z/base.zip")
click AddtoZip
closing_message 02-zip-updated-message
line=$(wait_listed_again "$work/z/base.zip" "$n")
[ "$(rows_of "$line")" = 4 ] || fail "the ZIP was listed again with $(rows_of "$line") rows"
names=$(unzip -Z1 "$work/z/base.zip" | sed 's|.*/||' | sort | tr '\n' ' ')
[ "$names" = "base.txt one.txt three.txt two.txt " ] || fail "the ZIP holds: $names"
unzip -tq "$work/z/base.zip" >/dev/null || fail "unzip -t refuses the ZIP"
[ "$(no_stray "$work/z" "$work/src")" = "$before" ] || fail "another archive appeared: $(no_stray "$work/z" "$work/src")"
shot 03-zip-listed-with-four-rows

# 3. The LZH: opened with a click in the folder list, then the same three files.
go_to "$work/l" 1
click PTShellList1 40 26
line=$(wait_listed "$work/l/base.lzh") || fail "the LZH was not listed"
before=$(no_stray "$work/l" "$work/src")
go_to "$work/src" 3
n=$(listings "$work/l/base.lzh")
quick_add_all
closing_message 04-lzh-updated-message
line=$(wait_listed_again "$work/l/base.lzh" "$n")
[ "$(rows_of "$line")" = 4 ] || fail "the LZH was listed again with $(rows_of "$line") rows"
listing=$(lhasa l "$work/l/base.lzh")
for f in base.txt one.txt two.txt three.txt; do
  grep -q "$f" <<<"$listing" || fail "lhasa does not list $f: $listing"
done
lhasa t "$work/l/base.lzh" >/dev/null || fail "lhasa t refuses the LZH"
[ "$(no_stray "$work/l" "$work/src")" = "$before" ] || fail "another archive appeared: $(no_stray "$work/l" "$work/src")"
shot 05-lzh-listed-with-four-rows

# 4. Delete the second row of the LZH.
click ExtListView1 60 30
keys_to "$win" Home Down
click Delete
ddlg=$(find_window '^Delete ') || fail "the delete dialog did not show"
wait_dialog Deleteform
shot 06-delete-dialog
n=$(listings "$work/l/base.lzh")
keys_to "$ddlg" Return
line=$(wait_listed_again "$work/l/base.lzh" "$n")
[ "$(rows_of "$line")" = 3 ] || fail "the LZH was listed again with $(rows_of "$line") rows"
count=$(lhasa l "$work/l/base.lzh" | grep -c '\.txt$' || true)
[ "$count" = 3 ] || fail "after the delete lhasa lists $count files"
lhasa t "$work/l/base.lzh" >/dev/null || fail "lhasa t refuses the LZH after the delete"
shot 07-after-delete

# 5. New: a Bh archive made from the folder bhsrc.
click New
ndlg=$(find_window '^New Archive file$') || fail "the New archive dialog did not show"
wait_dialog NewForm
win=$ndlg
click NewForm.PTShellCombo1
xdotool key ctrl+a
xdotool type --delay 5 "$work/bhsrc"
xdotool key Return
wait_quiet
# With nothing selected in the file list, "Add to current archive" takes the tree's folder.
click NewForm.ToolbarButton975
click NewForm.ZipType
xdotool key End Return
click NewForm.Edit1
xdotool key ctrl+a
xdotool type --delay 5 "$work/out/fromfolder"
shot 08-new-bh-dialog
keys_to "$ndlg" alt+n
win=$(find_window '^Parcelnav ?$')
closing_message 09-new-bh-written
line=$(wait_listed "$work/out/fromfolder.BH") || fail "the new Bh archive was not listed"
expect_rows_in_view "$line" 2
[ -s "$work/out/fromfolder.BH" ] || fail "no Bh archive was written"
[ "$(head -c 2 "$work/out/fromfolder.BH" | od -An -c | tr -d ' ')" = "BH" ] || fail "the new archive is no Bh archive"
shot 10-new-bh-listed

# 6. The comment of the ZIP: set with Ctrl+O, read back, then Cancel changes nothing.
go_to "$work/z" 1
n=$(listings "$work/z/base.zip")
click PTShellList1 40 26
wait_listed_again "$work/z/base.zip" "$n" >/dev/null
keys_to "$win" ctrl+o
main=$win
cdlg=$(find_window '^Add comments to base.zip$') || fail "the comment dialog did not show"
wait_dialog Form4
win=$cdlg
click Form4.Url
xdotool type --delay 5 "http://example.com/parcelon"
xdotool key Tab
xdotool type --delay 5 "Written by the write commands walk-through"
shot 11-comment-typed
xdotool key alt+o
wait_window_gone '^Add comments to base.zip$'
comment_is() { local c; c=$(unzip -z "$work/z/base.zip") && grep -qF "$1" <<<"$c"; }
wait_for "the comment" comment_is "{http://example.com/parcelon}Written by the write commands walk-through"
unzip -tq "$work/z/base.zip" >/dev/null || fail "unzip -t refuses the ZIP after the comment"
cp "$work/z/base.zip" "$work/before-cancel.zip"
keys_to "$main" ctrl+o
cdlg=$(find_window '^Add comments to base.zip$') || fail "the comment dialog did not show again"
wait_dialog Form4
win=$cdlg
shot 12-comment-read-back
click Form4.SRichEdit1
xdotool type --delay 5 " and more"
click Form4.Button1
wait_window_gone '^Add comments to base.zip$'
win=$main
cmp -s "$work/z/base.zip" "$work/before-cancel.zip" || fail "Cancel changed the archive"
grep -qF "Written by the write commands walk-through" <<<"$(zipnote "$work/z/base.zip")" || fail "zipnote lost the comment"

# 7. Refresh after one source file changed.
go_to "$work/r" 1
click PTShellList1 40 26
wait_listed "$work/r/r.zip" >/dev/null || fail "r.zip was not listed"
printf 'new a\n' >"$work/rsrc/a.txt"
touch -d '+1 hour' "$work/rsrc/a.txt"
n=$(listings "$work/r/r.zip")
click refreshzf2
closing_message 13-refreshed-message
wait_listed_again "$work/r/r.zip" "$n" >/dev/null
[ "$(unzip -p "$work/r/r.zip" '*a.txt')" = "new a" ] || fail "the refresh did not take the new a.txt"
[ "$(unzip -p "$work/r/r.zip" '*b.txt')" = "old b" ] || fail "the refresh changed b.txt"
shot 14-refreshed

# 8. File > Exit.
exit_parcelon "$win" "$pid"
trap - EXIT
DRIVE
status=0
timeout 400 bash "$here/../xvfb/xvfb_session.sh" bash "$work/drive.sh" "$work" "$parcelon" "$here" || status=$?
mkdir -p "$review"
cp "$work"/shots/*.png "$review"/ 2>/dev/null || true
[ "$status" -eq 0 ] || { echo "write commands: failed; the log:" >&2; cat "$work/listed.log" >&2 || true; exit 1; }
echo "write commands: screenshots in $review"
