#!/usr/bin/env bash
# Drives the real parcelon under Xvfb with keys and clicks only through the window's last
# commands: a toolbar closed with its own close button and brought back from View > Toolbar, a
# file renamed in the folder list with F2 (and a name with a slash refused), the Folder and
# Archive toolbars dragged by their handles to dock above the folder list and above the contents
# list, and View > "Shell context menu" switched on and off, checking what it writes under the
# test's own XDG folders; while it is on, the file manager's "Extract with Parcelon" on two
# selected archives (its Exec line run once per archive) lists each in a viewer, which extracts
# it into a folder picked on its Extract dialog's Where page (unzip and lhasa agree). A
# screenshot of every step is kept.
# Usage: window_commands.sh PARCELON REVIEW_FOLDER
set -euo pipefail
parcelon=${1:?usage: window_commands.sh PARCELON REVIEW_FOLDER}
review=${2:?usage: window_commands.sh PARCELON REVIEW_FOLDER}
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=fresh_home.sh
source "$(dirname "${BASH_SOURCE[0]}")/fresh_home.sh"
walk_needs_tools "window_commands" Xvfb xdotool zip unzip jlha lhasa
walk_needs_programs "window_commands" "$parcelon"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fresh_home "$work"
unset DBUS_SESSION_BUS_ADDRESS  # no desktop file manager is asked
mkdir -p "$work/files" "$work/arch"
printf 'renamed, not changed\n' >"$work/files/before.txt"
printf 'listed\n' >"$work/arch/a.txt"
(cd "$work/arch" && zip -q a.zip a.txt && rm a.txt)
# Two archives to select in the file manager, and what the peers extract from them.
mkdir -p "$work/sel-src/docs" "$work/selected" "$work/peer-zip" "$work/peer-lzh"
# The viewer's extractions go to folders picked in its Extract dialog's tree.
mkdir -p "$work/out-zip" "$work/out-lzh"
for i in 1 2 3; do seq 1 $((i * 400)) >"$work/sel-src/part$i.txt"; done
noise_bytes 20000 5 >"$work/sel-src/docs/data.bin"
(cd "$work/sel-src" && zip -qr "$work/selected/one.zip" . && jlha a1q "$work/selected/two.lzh" part1.txt docs/data.bin >/dev/null)
(cd "$work/peer-zip" && unzip -q "$work/selected/one.zip")
(cd "$work/peer-lzh" && lhasa xq "$work/selected/two.lzh")

cat >"$work/drive.sh" <<'DRIVE'
#!/usr/bin/env bash
set -euo pipefail
work=$1 parcelon=$2 here=$3
shots=$work/shots log=$work/listed.log
verbs=$XDG_DATA_HOME/kio/servicemenus/parcelon-compress.desktop
types=$XDG_CONFIG_HOME/mimeapps.list
# shellcheck source=xvfb_lib.sh
. "$here/xvfb_lib.sh"
# Keys into the folder list: a click on its empty lower part first.
list_keys() {  # keys...
  local x y w h
  read -r x y w h < <(grep "^geometry PTShellList1 " "$log" | tail -1 | awk '{ print $3, $4, $5, $6 }')
  xdotool mousemove --window "$win" $((x + w / 2)) $((y + h - 12)) click 1
  xdotool key "$@"
}

# 0. A first start: the association question, answered No (nothing is registered).
"$parcelon" &
pid=$!
trap 'kill $pid 2>/dev/null || true' EXIT
win=$(answer_first_start)
xdotool windowmove "$win" 0 0
wait_log "geometry HelpTbCloseButton " >/dev/null || fail "the window's layout was never logged"
[ ! -e "$verbs" ] || fail "the verbs were registered after No"
shot 00-start

# 1. The Help toolbar's close button closes it; View > Toolbar > Help brings it back.
note "toolbar HelpTb hidden"
click HelpTbCloseButton
wait_new "toolbar HelpTb hidden"
shot 01-help-toolbar-closed
note "toolbar HelpTb shown"
keys_to "$win" alt+v
wait_quiet
xdotool key Right
wait_quiet
shot 02-view-toolbar-menu
xdotool key Down Down Return
wait_new "toolbar HelpTb shown"
shot 03-help-toolbar-back

# 1b. A toolbar dragged by its handle and let go over a list docks above that list: the Folder
#     toolbar above the folder list, the Archive toolbar above the contents list (an archive is
#     listed so that its pane shows).
go_to "$work/arch" 1
list_keys Home Return
wait_listed "$work/arch/a.zip" >/dev/null || fail "a.zip was not listed"
wait_quiet
drag_toolbar() {  # toolbar pane
  local x y w h px py pw ph i
  read -r x y w h < <(grep "^geometry $1 " "$log" | tail -1 | awk '{ print $3, $4, $5, $6 }')
  read -r px py pw ph < <(grep "^geometry $2 " "$log" | tail -1 | awk '{ print $3, $4, $5, $6 }')
  [ -n "${x:-}" ] && [ -n "${px:-}" ] || fail "no place known for $1 or $2"
  eval "$(xdotool getwindowgeometry --shell "$win")"
  # Let go in the middle of the pane: near the window's top dock the window takes it itself.
  local sx=$((X + x + 4)) sy=$((Y + y + h / 2)) tx=$((X + px + pw / 2)) ty=$((Y + py + ph / 2))
  note "toolbar $1 docked ${2%Host}"
  xdotool mousemove "$sx" "$sy" mousedown 1
  for i in $(seq 1 20); do
    xdotool mousemove "$((sx + (tx - sx) * i / 20))" "$((sy + (ty - sy) * i / 20))" sleep 0.03
  done
  xdotool mouseup 1
  wait_new "toolbar $1 docked ${2%Host}"
  wait_quiet
}
drag_toolbar Foldertb Dock971Host
shot 03a-folder-toolbar-above-the-folder-list
drag_toolbar Archivetb Dock973Host
shot 03b-archive-toolbar-above-the-contents-list
# Docked above its list: inside the list's pane, its list below it.
for pair in "Foldertb Dock971Host PTShellList1" "Archivetb Dock973Host ExtListView1"; do
  read -r bar pane list <<<"$pair"
  read -r by bh < <(grep "^geometry $bar " "$log" | tail -1 | awk '{ print $4, $6 }')
  read -r py < <(grep "^geometry $pane " "$log" | tail -1 | awk '{ print $4 }')
  read -r ly < <(grep "^geometry $list " "$log" | tail -1 | awk '{ print $4 }')
  [ "$by" -ge "$py" ] && [ $((by + bh)) -le "$ly" ] || fail "$bar is not docked above $list ($by+$bh, pane $py, list $ly)"
done

# 2. F2 in the folder list: before.txt becomes after.txt; a name with a slash is refused.
go_to "$work/files" 1
list_keys Home
xdotool key F2
wait_quiet
xdotool key ctrl+a
xdotool type --delay 5 "after.txt"
shot 04-renaming
xdotool key Return
wait_file "$work/files/after.txt" || fail "after.txt never appeared"
[ ! -e "$work/files/before.txt" ] || fail "before.txt is still there"
grep -qx 'renamed, not changed' "$work/files/after.txt" || fail "the renamed file changed"
wait_log "folder $work/files	1" >/dev/null || fail "the folder list does not show the one file"
wait_quiet
shot 05-renamed
list_keys Home
xdotool key F2
wait_quiet
xdotool key ctrl+a
xdotool type --delay 5 "../escaped.txt"
xdotool key Return
edlg=$(find_window '^Parcelon$') || fail "the refusal did not show"
shot 06-slash-refused
xdotool windowfocus --sync "$edlg" key Return
wait_window_gone '^Parcelon$' || fail "the refusal did not close"
[ -e "$work/files/after.txt" ] || fail "the refused rename moved the file"
[ ! -e "$work/escaped.txt" ] || fail "the file left its folder"

# 3. View > "Shell context menu" (the menu's last item) on: the three verbs in the file manager's
#    service menus and the archive types in mimeapps.list; off again: the verbs go, the types stay.
keys_to "$win" alt+v
wait_quiet
xdotool key Up
shot 07-shell-item
xdotool key Return
wait_file "$verbs" || fail "the verbs were not written"
for verb in "compress:Compress with Parcelon" "archive:Add to archive file" "extract:Extract with Parcelon"; do
  file=$(dirname "$verbs")/parcelon-${verb%%:*}.desktop
  grep -qx "Name=${verb#*:}" "$file" || fail "the verb '${verb#*:}' is missing"
  grep -q "^Exec=$(dirname "$parcelon")/parcel.* %f$" "$file" || fail "the verb '${verb#*:}' does not start the program with one item"
done
# (The types come after the verbs, once the MIME database is brought up to date.)
wait_for "the archive types' registration" grep -q '^application/zip=parcel' "$types"
wait_quiet
cp "$types" "$work/types-on"

# 4. The file manager's "Extract with Parcelon" with two archives selected: it is offered on the
#    archive types only (not on a text file), and its Exec line starts the program once per item
#    (%f). Each start lists its archive in a viewer window of its own, whose Extract dialog
#    extracts it; the peers' extractions are the reference.
extract_verb=$(dirname "$verbs")/parcelon-extract.desktop
offered=$(sed -n 's/^MimeType=//p' "$extract_verb")
for type in application/zip application/x-lha; do
  grep -q "\(^\|;\)$type;" <<<"$offered" || fail "Extract with Parcelon is not offered on $type"
done
grep -q '\(^\|;\)text/plain;' <<<"$offered" && fail "Extract with Parcelon is offered on a text file"
read -ra exec_line < <(sed -n 's/^Exec=//p' "$extract_verb")
[ "${exec_line[-1]}" = %f ] || fail "the Extract verb does not take one item: ${exec_line[*]}"
explorer_win=$win explorer_log=$log
peek_window() {  # pid
  local i id
  for i in $(seq 1 600); do
    id=$(xdotool search --onlyvisible --pid "$1" --name '^Parcelon  viewer' 2>/dev/null | head -1 || true)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}
# One start per selected archive, each in a window of its own; taken one after the other, so
# that the keys and clicks reach the window they are meant for.
n=0
for kind in zip lzh; do
  n=$((n + 1))
  archive=$work/selected/$([ $kind = zip ] && echo one.zip || echo two.lzh)
  log=$work/peek$n.log
  PARCELON_LISTING_LOG=$log "${exec_line[@]:0:${#exec_line[@]}-1}" "$archive" &
  peek_pid=$!
  trap 'kill $pid $peek_pid 2>/dev/null || true' EXIT
  win=$(peek_window "$peek_pid") || fail "no viewer window for $archive"
  wait_listed "$archive" >/dev/null || fail "$archive was not listed"
  wait_log "geometry Extract " >/dev/null || fail "the viewer's layout was never logged"
  # The layout is logged for the window at the screen's corner.
  xdotool windowmove --sync "$win" 0 0
  xdotool windowraise "$win"
  wait_quiet
  shot "10-extract-verb-$kind-listed"
  extract_picked "$work/out-$kind" "11-extract-verb-$kind-dialog"
  wait_for "the extraction of $archive" diff -r "$work/peer-$kind" "$work/out-$kind"
  shot "12-extract-verb-$kind-extracted"
  kill "$peek_pid"
  wait "$peek_pid" 2>/dev/null || true
done
win=$explorer_win log=$explorer_log
keys_to "$win" alt+v
wait_quiet
xdotool key Up
shot 08-shell-item-checked
xdotool key Return
wait_for "the verbs' removal" test ! -e "$verbs"
! ls "$(dirname "$verbs")"/parcelon*.desktop >/dev/null 2>&1 || fail "a verb stayed after switching off"
cmp -s "$types" "$work/types-on" || fail "switching off changed the file types"
shot 13-shell-off

exit_parcelon "$win" "$pid"
DRIVE

status=0
bash "$here/xvfb_session.sh" bash "$work/drive.sh" "$work" "$parcelon" "$here" || status=$?
mkdir -p "$review"
rm -f "$review"/*.png
cp "$work"/shots/*.png "$review"/ 2>/dev/null || true
[ "$status" -eq 0 ] || { echo "window_commands: failed (screenshots in $review)" >&2; tail -20 "$work/listed.log" >&2 || true; }
exit "$status"
