#!/usr/bin/env bash
# Drives the real parcelon under Xvfb with keys and clicks only over a folder whose names are not
# UTF-8 (as an unzip of a Latin-1 ZIP leaves them): "caf\xe9.txt" and the folder "na\xefve" show
# in the folder list (read as Latin-1), the file dragged onto the open ZIP is stored under its
# bytes (unzip -Z1), and Delete selected items puts the real file into the trash. A screenshot of
# every step is kept.
# Usage: raw_names.sh PARCELON REVIEW_FOLDER
set -euo pipefail
parcelon=${1:?usage: raw_names.sh PARCELON REVIEW_FOLDER}
review=${2:?usage: raw_names.sh PARCELON REVIEW_FOLDER}
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=fresh_home.sh
source "$(dirname "${BASH_SOURCE[0]}")/fresh_home.sh"
walk_needs_tools "raw names" Xvfb xdotool zip unzip cmp
walk_needs_programs "raw names" "$parcelon"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fresh_home "$work"
mkdir -p "$work/z" "$work/l1/na"$'\xef'"ve"
printf 'cafe\n' >"$work/l1/caf"$'\xe9'".txt"
printf 'inside\n' >"$work/l1/na"$'\xef'"ve/in.txt"
printf 'base\n' >"$work/z/base.txt"
(cd "$work/z" && zip -q base.zip base.txt && rm base.txt)

cat >"$work/drive.sh" <<'DRIVE'
#!/usr/bin/env bash
set -euo pipefail
work=$1 parcelon=$2 here=$3
shots=$work/shots log=$work/listed.log
# shellcheck source=xvfb_lib.sh
. "$here/xvfb_lib.sh"
cafe="caf"$'\xe9'".txt"
trash=$XDG_DATA_HOME/Trash/files

# 1. Start on the ZIP; first run: the association question.
"$parcelon" "$work/z/base.zip" &
pid=$!
trap 'kill $pid 2>/dev/null || true' EXIT
win=$(answer_first_start)
xdotool windowmove "$win" 0 0
line=$(wait_listed "$work/z/base.zip")
expect_rows_in_view "$line" 1 || fail "the ZIP was not listed"

# 2. The folder: both names show (the folder first, then the file).
go_to "$work/l1" 2
shot 01-both-names-shown

# 3. The file (the list's second row, one tree row below the first) dragged onto the open ZIP.
row=$(grep '^geometry PTShellTree1.current ' "$log" | tail -1 | awk '{ print $6 }')
[ -n "$row" ] || fail "no row height known"
click PTShellList1 40 $((26 + row))
wait_quiet
shot 02-file-selected
drag PTShellList1 40 $((26 + row)) ExtListView1 200 60
msg=$(find_window '^Parcelon$') || fail "the drop on the archive ran no job"
shot 03-added-message
keys_to "$msg" Return
wait_window_gone '^Parcelon$'
wait_log "$work/z/base.zip	2	" >/dev/null || fail "the dragged file was not added"
unzip -Z1 "$work/z/base.zip" >"$work/stored"
# Stored with its folders, as a drop from the folder list stores every file.
printf 'base.txt\n%s\n' "${work#/}/l1/$cafe" >"$work/expected"
cmp -s "$work/stored" "$work/expected" || fail "the ZIP holds: $(od -c "$work/stored")"
[ "$(unzip -p "$work/z/base.zip" "${work#/}/l1/$cafe")" = cafe ] || fail "the stored file differs"
shot 04-added

# 4. The file to the trash: selected, Delete selected items, Yes.
win=$(find_window '^Parcelnav') || fail "the explorer window went"
click PTShellList1 40 $((26 + row))
click Delit
ddlg=$(find_window '^Confirm Move to Trash$') || fail "the delete was not confirmed first"
shot 05-delete-question
xdotool windowfocus --sync "$ddlg" key alt+y
wait_file "$trash/$cafe"
[ ! -e "$work/l1/$cafe" ] || fail "the deleted file is still there"
[ "$(cat "$trash/$cafe")" = cafe ] || fail "the file in the trash differs"
wait_log "folder $work/l1	1" >/dev/null || fail "the folder list still shows the file"
shot 06-trashed

exit_parcelon "$win" "$pid"
trap - EXIT
DRIVE
status=0
timeout 300 bash "$here/../xvfb/xvfb_session.sh" bash "$work/drive.sh" "$work" "$parcelon" "$here" || status=$?
mkdir -p "$review"
rm -f "$review"/*.png
cp "$work"/shots/*.png "$review"/ 2>/dev/null || true
[ "$status" -eq 0 ] || { echo "raw names: failed; the log:" >&2; cat "$work/listed.log" >&2 || true; exit 1; }
echo "raw names: screenshots in $review"
