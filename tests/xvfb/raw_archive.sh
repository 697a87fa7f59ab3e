#!/usr/bin/env bash
# Drives the real parcelon under Xvfb with keys and clicks only over names that are not UTF-8
# beyond the folder list: the archive "arch\xe9.zip" named on the command line is listed; a file
# dragged onto it is added and the archive listed again (not closed); closed, it opens again from
# the File menu's recent list; extracted with "Keep the definition" and "Delete file after
# extraction" it leaves "arch\xe9.Qdx" beside it (by its bytes) and goes to the trash; Encode on
# the row "caf\xe9.txt" encodes that file (not "caf?.txt" beside it) and Decode gives it back;
# the folder "dossier-\xe9t\xe9" opens with its file and is renamed in place with F2. Results are
# checked on disk with unzip, uudecode and cmp; a screenshot of every step is kept.
# Usage: raw_archive.sh PARCELON REVIEW_FOLDER
set -euo pipefail
parcelon=${1:?usage: raw_archive.sh PARCELON REVIEW_FOLDER}
review=${2:?usage: raw_archive.sh PARCELON REVIEW_FOLDER}
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=fresh_home.sh
source "$(dirname "${BASH_SOURCE[0]}")/fresh_home.sh"
walk_needs_tools "raw archive" Xvfb xdotool zip unzip uudecode cmp
walk_needs_programs "raw archive" "$parcelon"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fresh_home "$work"
e=$'\xe9'
mkdir -p "$work/r/dossier-${e}t${e}" "$work/drop" "$work/out" "$work/src"
printf 'base\n' >"$work/src/base.txt"
(cd "$work/src" && zip -q "$work/r/arch$e.zip" base.txt)
printf 'cafe\n' >"$work/r/caf$e.txt"
printf 'other\n' >"$work/r/caf?.txt"
printf 'inside\n' >"$work/r/dossier-${e}t${e}/in.txt"
printf 'new\n' >"$work/drop/new.txt"

cat >"$work/drive.sh" <<'DRIVE'
#!/usr/bin/env bash
set -euo pipefail
work=$1 parcelon=$2 here=$3
shots=$work/shots log=$work/listed.log
# shellcheck source=xvfb_lib.sh
. "$here/xvfb_lib.sh"
# The log holds names that are not UTF-8: the greps read it byte by byte (the program keeps the
# session's locale).
export LC_ALL=C
e=$'\xe9'
arch=$work/r/arch$e.zip
trash=$XDG_DATA_HOME/Trash/files
# Keys into the folder list: a click on its empty lower part first.
list_keys() {  # keys...
  local x y w h
  read -r x y w h < <(grep "^geometry PTShellList1 " "$log" | tail -1 | awk '{ print $3, $4, $5, $6 }')
  xdotool mousemove --window "$win" $((x + w / 2)) $((y + h - 12)) click 1
  xdotool key "$@"
}
# Waits for one more listing of the archive with ROWS rows than the log holds now.
listings() { grep -c -a -F "$arch	$1	" "$log" 2>/dev/null || true; }
wait_relisted() {  # rows count-before
  local i
  for i in $(seq 1 300); do
    [ "$(listings "$1")" -gt "$2" ] && return 0
    sleep 0.1
  done
  fail "the archive was not listed again with $1 rows"
}

# Checks a check box of the dialog $dlg: the pointer goes there first, the click comes once the
# box shows it is under the pointer.
check_in_dialog() {  # dialog.control
  local x y
  read -r x y < <(grep -a "^geometry $1 " "$log" | tail -1 | awk '{ print $3 + 10, $4 + int($6 / 2) }')
  [ -n "${x:-}" ] || fail "no position known for $1"
  xdotool mousemove --window "$dlg" "$x" "$y"
  wait_quiet
  xdotool click 1
  wait_quiet
}

# 1. Started on the archive: listed by its bytes.
env -u LC_ALL "$parcelon" "$arch" &
pid=$!
trap 'kill $pid 2>/dev/null || true' EXIT
win=$(answer_first_start)
xdotool windowmove "$win" 0 0
line=$(wait_listed "$arch")
expect_rows_in_view "$line" 1 || fail "the archive was not listed"
shot 01-listed

# 2. A file dragged from the folder list onto it: added, and the archive listed again.
go_to "$work/drop" 1
click PTShellList1 40 26
wait_quiet
before=$(listings 2)
drag PTShellList1 40 26 ExtListView1 200 60
msg=$(find_window '^Parcelon$') || fail "the drop on the archive ran no job"
shot 02-added-message
keys_to "$msg" Return
wait_window_gone '^Parcelon$'
wait_relisted 2 "$before"
unzip -Z1 "$arch" | sort >"$work/stored"
printf 'base.txt\n%s\n' "${work#/}/drop/new.txt" | sort >"$work/expected"
cmp -s "$work/stored" "$work/expected" || fail "the archive holds: $(cat "$work/stored")"
shot 03-relisted

# 3. Closed with Esc in the contents list, then opened again from the File menu's recent list
#    (its last item).
click ExtListView1 60 30
xdotool key Escape
wait_log "closed $arch" >/dev/null || fail "the archive was not closed"
before=$(listings 2)
keys_to "$win" alt+f
wait_quiet
xdotool key Up
shot 04-recent-list
xdotool key Return
wait_relisted 2 "$before"
[ -z "$(xdotool search --onlyvisible --name '^Parcelon$' 2>/dev/null || true)" ] || fail "a message showed"
shot 05-reopened

# 4. Extract all into out, keeping the definition and deleting the archive afterwards.
click Extract
dlg=$(find_window '^Extract ') || fail "the Extract dialog did not show"
wait_log "shown Form6" >/dev/null
xdotool windowfocus --sync "$dlg"
check_in_dialog Form6.Keep
check_in_dialog Form6.Delete
click_in_dialog Form6.IncCombo1
xdotool key ctrl+a
xdotool type --delay 5 "$work/out"
wait_quiet
shot 06-extract-keep-delete
click_in_dialog Form6.Extract
if ask=$(find_window '^Confirm' 5); then
  shot 07-delete-question
  xdotool windowfocus --sync "$ask" key alt+y
fi
wait_window_gone '^Extract ' || fail "the extraction did not end"
wait_file "$work/out/base.txt" || fail "nothing was extracted"
cmp -s "$work/out/base.txt" "$work/src/base.txt" || fail "base.txt differs"
wait_file "$work/r/arch$e.Qdx" || fail "no definition beside the archive: $(ls "$work/r" | od -c | head -3)"
grep -a -qxF "File=$arch" "$work/r/arch$e.Qdx" || fail "the definition names: $(grep -a '^File=' "$work/r/arch$e.Qdx")"
wait_file "$trash/arch$e.zip" || fail "the archive is not in the trash"
[ ! -e "$arch" ] || fail "the archive is still there"
# Read whole before matching: a grep that stops early would cut unzip off (pipefail).
trashed=$(unzip -Z1 "$trash/arch$e.zip") || fail "the trashed archive cannot be read"
grep -qx base.txt <<<"$trashed" || fail "the trashed archive differs: $trashed"
wait_quiet
shot 08-extracted-and-trashed

# 5. Encode on the row caf\xe9.txt (the list's last row: names that are not UTF-8 come after
#    Qt's, folders first), then Decode of what it wrote, over the file gone meanwhile.
go_to "$work/r" 4
list_keys End
wait_quiet
shot 09-cafe-selected
click Encode
wait_file "$work/r/caf${e}0.UUE" || fail "the row's file was not encoded: $(ls "$work/r" | od -c | head -5)"
[ ! -e "$work/r/caf?0.UUE" ] || fail "caf?.txt was encoded"
(cd "$work/r" && uudecode -o "$work/decoded" "caf${e}0.UUE") || fail "uudecode refused the file"
cmp -s "$work/decoded" "$work/r/caf$e.txt" || fail "the encoded file differs"
head -1 "$work/r/caf${e}0.UUE" | tr -d '\r' | grep -a -qE "^begin [0-7]+ caf$e\.txt\$" || fail "the begin line names another file"
rm "$work/r/caf$e.txt"
wait_log "folder $work/r	4" >/dev/null || fail "the folder list did not follow"
list_keys End
wait_quiet
shot 10-encoded-selected
click Decode
wait_file "$work/r/caf$e.txt" || fail "Decode did not give the file back"
[ "$(cat "$work/r/caf$e.txt")" = cafe ] || fail "the decoded file differs"
[ "$(cat "$work/r/caf?.txt")" = other ] || fail "caf?.txt changed"
wait_quiet
shot 11-decoded

# 6. The folder dossier-\xe9t\xe9 (the first of the names that are not UTF-8, after caf?.txt):
#    Enter opens it with its file; back in r through the folder box, F2 renames it.
list_keys Home Down
wait_quiet
shot 12-folder-selected
xdotool key Return
wait_log "folder $work/r/dossier-${e}t${e}	1" >/dev/null || fail "the folder did not open with its file"
wait_quiet
shot 13-folder-opened
go_to "$work/r" 5
list_keys Home Down F2
wait_quiet
xdotool key ctrl+a
xdotool type --delay 5 "dossier-ete"
shot 14-renaming
xdotool key Return
wait_file "$work/r/dossier-ete/in.txt" || fail "the folder was not renamed"
[ ! -e "$work/r/dossier-${e}t${e}" ] || fail "the old name is still there"
wait_quiet
shot 15-renamed

exit_parcelon "$win" "$pid"
trap - EXIT
DRIVE
status=0
timeout 300 bash "$here/../xvfb/xvfb_session.sh" bash "$work/drive.sh" "$work" "$parcelon" "$here" || status=$?
mkdir -p "$review"
rm -f "$review"/*.png
cp "$work"/shots/*.png "$review"/ 2>/dev/null || true
[ "$status" -eq 0 ] || { echo "raw archive: failed; the log:" >&2; cat -v "$work/listed.log" >&2 || true; exit 1; }
echo "raw archive: screenshots in $review"
