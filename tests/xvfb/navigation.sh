#!/usr/bin/env bash
# Drives the real parcelon under Xvfb with keys and clicks only through the explorer's navigation
# and file commands: Previous, Next and Up over the folder history, the four view styles, Swap
# and Rotate pan, Add to Favorites, Save as of the archive, removing the favourite, and the
# folder list's Cut, Paste, New folder and Delete. Each result is checked on disk (unzip for the
# archive); a screenshot of every step is kept.
# Usage: navigation.sh PARCELON REVIEW_FOLDER
set -euo pipefail
parcelon=${1:?usage: navigation.sh PARCELON REVIEW_FOLDER}
review=${2:?usage: navigation.sh PARCELON REVIEW_FOLDER}
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=fresh_home.sh
source "$(dirname "${BASH_SOURCE[0]}")/fresh_home.sh"
walk_needs_tools "navigation" Xvfb xdotool zip unzip
walk_needs_programs "navigation" "$parcelon"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fresh_home "$work"
unset DBUS_SESSION_BUS_ADDRESS  # no desktop file manager is asked
mkdir -p "$work/nav/a" "$work/nav/b" "$work/nav/c" "$work/arcs" "$work/out" "$work/files" "$work/dest"
printf 'kept in the archive\n' >"$work/arcs/note.txt"
(cd "$work/arcs" && zip -q Docs.zip note.txt && rm note.txt)
# The archive's definition, as a New-archive job leaves it beside the archive.
printf '[Location]\nFile=%s\nType=Zip\n\n[Contents]\nCount=0\n' "$work/arcs/Docs.zip" >"$work/arcs/Docs.Qdx"
printf 'to be moved\n' >"$work/files/move.txt"
printf 'to the trash\n' >"$work/files/trash.txt"

cat >"$work/drive.sh" <<'DRIVE'
#!/usr/bin/env bash
set -euo pipefail
work=$1 parcelon=$2 here=$3
shots=$work/shots log=$work/listed.log
favorites=$PARCELON_HOME/ParcelonFolder/Favorits
trash=$XDG_DATA_HOME/Trash/files
# shellcheck source=xvfb_lib.sh
. "$here/xvfb_lib.sh"
last_folder() { grep '^tree ' "$log" | tail -1 | cut -d' ' -f2-; }
x_of() { grep "^geometry $1 " "$log" | tail -1 | awk '{ print $3 }'; }
y_of() { grep "^geometry $1 " "$log" | tail -1 | awk '{ print $4 }'; }
# The tree goes to a folder typed into the combo box.
go() {  # folder
  note "tree $1"
  click PTShellCombo1
  xdotool key ctrl+a
  xdotool type --delay 2 "$1"
  xdotool key Return
  wait_new "tree $1"
}
# A toolbar button, once its layout is known.
press() { click "$@"; }
# The Display button's drop-down: the n-th item.
display_item() {  # n
  click Displayit
  wait_quiet
  local i
  for i in $(seq 1 "$1"); do xdotool key Down; done
  xdotool key Return
}
# Keys into the folder list: a click on its empty lower part first.
list_keys() {  # keys...
  local x y w h
  read -r x y w h < <(grep "^geometry PTShellList1 " "$log" | tail -1 | awk '{ print $3, $4, $5, $6 }')
  xdotool mousemove --window "$win" $((x + w / 2)) $((y + h - 12)) click 1
  xdotool key "$@"
}

# 0. Start with the archive; first run: the association question.
"$parcelon" "$work/arcs/Docs.zip" &
pid=$!
trap 'kill $pid 2>/dev/null || true' EXIT
win=$(answer_first_start)
xdotool windowmove "$win" 0 0
wait_listed "$work/arcs/Docs.zip" >/dev/null || fail "the archive was not listed"
shot 00-start

# 1. History: a, b, c through the combo box; Previous goes to the last item (a), Previous again
#    to c, Next to b, Up to their parent.
go "$work/nav/a"
go "$work/nav/b"
go "$work/nav/c"
for step in "Previous $work/nav/a" "Previous $work/nav/c" "next $work/nav/b"; do
  button=${step%% *} folder=${step#* }
  note "tree $folder"
  press "$button"
  wait_new "tree $folder"
done
shot 01-history-next
note "tree $work/nav"
press UpOneLevelBtn
wait_new "tree $work/nav"
[ "$(last_folder)" = "$work/nav" ] || fail "Up went to $(last_folder)"
shot 02-history-up

# 2. The four view styles on both lists, from the Display drop-down.
go "$work/arcs"
for style in 0 1 2 3; do
  note "panes style $style"
  display_item $((style + 1))
  wait_new "panes style $style"
  shot "03-style-$style"
done

# 3. Swap pan twice: the tree goes right of the lists and back.
note "panes swap"
display_item 6
wait_new "panes swap"
[ "$(x_of PTShellTree1)" -gt "$(x_of PTShellList1)" ] || fail "after Swap the tree is not on the right"
shot 04-swapped
note "panes swap"
display_item 6
wait_new "panes swap"
[ "$(x_of PTShellTree1)" -lt "$(x_of PTShellList1)" ] || fail "after the second Swap the tree is not on the left"

# 4. Rotate pan (View menu, with the archive listed): the contents list goes above the folder list.
note "panes rotate"
keys_to "$win" alt+v
wait_quiet
for i in 1 2 3 4 5 6 7; do xdotool key Down; done
xdotool key Return
wait_new "panes rotate"
[ "$(y_of ExtListView1)" -lt "$(y_of PTShellList1)" ] || fail "after Rotate the contents list is not on top"
shot 05-rotated

# 5. Add to Favorites (Actions menu): a shortcut in the favourites, the definition beside it.
keys_to "$win" alt+a f
wait_file "$favorites/Docs.LNK"
[ "$(readlink "$favorites/Docs.LNK")" = "$work/arcs/Docs.zip" ] || fail "the favourite points at $(readlink "$favorites/Docs.LNK")"
wait_file "$favorites/Pnq/Docs.Pnq"
[ ! -e "$work/arcs/Docs.Qdx" ] || fail "the definition stayed beside the archive"
shot 06-favourite-added

# 6. Save as (File menu) into another folder under another name.
keys_to "$win" alt+f s
sdlg=$(find_window '^Save as$') || fail "the Save as dialog did not show"
wait_quiet
shot 07-save-as-dialog
xdotool windowfocus --sync "$sdlg" key ctrl+a
xdotool type --delay 2 "$work/out/Renamed.zip"
xdotool key Return
wait_listed "$work/out/Renamed.zip" >/dev/null || fail "the archive was not listed under its new name"
[ ! -e "$work/arcs/Docs.zip" ] || fail "the old archive is still there"
unzip -tqq "$work/out/Renamed.zip" || fail "unzip refuses the saved archive"
[ "$(readlink "$favorites/Renamed.LNK")" = "$work/out/Renamed.zip" ] || fail "the favourite did not follow the archive"
grep -qxF "File=$work/out/Renamed.zip" "$favorites/Pnq/Renamed.Pnq" || fail "the favourite's definition names another file"
shot 08-saved-as

# 7. Remove the favourite: the favourites view, its only item, Delete a favorite, Yes.
note "panes special view"
press Favorit
wait_new "panes special view"
find_window '^Parcelnav \[  \]$' >/dev/null || fail "the favourites view has not its caption"
list_keys Home
shot 09-favourites-view
press DFavorit
qdlg=$(find_window '^Parcelon$') || fail "the question did not show"
shot 10-remove-question
xdotool windowfocus --sync "$qdlg" key alt+y
wait_for "the favourite's removal" test ! -L "$favorites/Renamed.LNK"
[ ! -e "$favorites/Pnq/Renamed.Pnq" ] || fail "the favourite's definition is still there"
wait_file "$trash/Renamed.zip"
unzip -tqq "$trash/Renamed.zip" || fail "the archive in the trash is damaged"
find_window '^Parcelnav$' >/dev/null || fail "the window did not leave the favourites view"
shot 11-favourite-removed

# 8. The folder list: cut move.txt, paste it into dest; a new folder there; trash.txt to the trash.
go "$work/files"
wait_quiet
list_keys m o v e
press Cut
go "$work/dest"
press PasteButton
wait_file "$work/dest/move.txt"
[ ! -e "$work/files/move.txt" ] || fail "the cut file stayed where it was"
grep -qx 'to be moved' "$work/dest/move.txt" || fail "the moved file changed"
press ToolbarButton971
wait_file "$work/dest/New Folder"
wait_quiet
xdotool key ctrl+a
xdotool type --delay 2 "Made here"
xdotool key Return
wait_file "$work/dest/Made here"
shot 12-pasted-and-new-folder
go "$work/files"
wait_quiet
list_keys t r a s h
press Delit
ddlg=$(find_window '^Confirm Move to Trash$') || fail "the delete was not confirmed first"
shot 13-delete-question
xdotool windowfocus --sync "$ddlg" key alt+y
wait_file "$trash/trash.txt"
[ ! -e "$work/files/trash.txt" ] || fail "the deleted file is still there"
shot 14-deleted

exit_parcelon "$win" "$pid"
DRIVE

status=0
bash "$here/../xvfb/xvfb_session.sh" bash "$work/drive.sh" "$work" "$parcelon" "$here" || status=$?
mkdir -p "$review"
rm -f "$review"/*.png
cp "$work"/shots/*.png "$review"/ 2>/dev/null || true
[ "$status" -eq 0 ] || { echo "navigation: failed (screenshots in $review)" >&2; tail -20 "$work/listed.log" >&2 || true; }
exit "$status"
