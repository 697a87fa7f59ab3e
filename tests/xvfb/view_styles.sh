#!/usr/bin/env bash
# The four view styles (Large icons, Small icons, List, Details) take the same drags, drops and
# keys, in the real program under Xvfb driven with keys and clicks only. In one run, for each
# style chosen from the View menu with keys: an archive is opened, its first row dragged onto the
# folder list is extracted into the list's folder (and, in Large icons, a row dragged onto the
# tree's folder is extracted there after Yes), a file dragged from another program onto the
# contents list joins the archive, and Esc in the contents list closes it. The results are
# checked with unzip and on disk. Usage: view_styles.sh PARCELON DRAG_SOURCE REVIEW_FOLDER
set -euo pipefail
parcelon=${1:?usage: view_styles.sh PARCELON DRAG_SOURCE REVIEW_FOLDER}
dragsource=${2:?usage: view_styles.sh PARCELON DRAG_SOURCE REVIEW_FOLDER}
review=${3:?usage: view_styles.sh PARCELON DRAG_SOURCE REVIEW_FOLDER}
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=fresh_home.sh
source "$(dirname "${BASH_SOURCE[0]}")/fresh_home.sh"
walk_needs_tools "view_styles" Xvfb xdotool zip unzip cmp
walk_needs_programs "view_styles" "$parcelon" "$dragsource"
# The drop on the tree aims at a row, which moves when folders above it come and go: under
# /var/tmp, quieter than /tmp, with a name that sorts before the other programs' folders.
work=$(mktemp -d -p /var/tmp 0parcelon-styles.XXXXXX)
# The screenshots are kept also when a step fails, to see where.
trap 'mkdir -p "$review"; rm -f "$review"/*.png; cp "$work"/shots/*.png "$work/listed.log" "$review"/ 2>/dev/null || true; rm -rf "$work"' EXIT
fresh_home "$work"
mkdir -p "$work/arch" "$work/out" "$work/tree" "$work/new" "$work/src/docs"
# One archive per style, whose first row names its style.
for s in 0 1 2 3; do
  printf 'first of style %s\n' "$s" >"$work/src/first$s.txt"
  printf 'second of style %s\n' "$s" >"$work/src/docs/second$s.txt"
  (cd "$work/src" && zip -q "$work/arch/s$s.zip" "first$s.txt" "docs/second$s.txt")
  printf 'added in style %s\n' "$s" >"$work/new/add$s.txt"
done

cat >"$work/drive.sh" <<'DRIVE'
set -euo pipefail
work=$1 parcelon=$2 lib=$3 dragsource=$4
shots=$work/shots log=$work/listed.log
source "$lib"

names=("Large icons" "Small icons" "List" "Details")
# The contents list's and the folder list's face in each style, and where its first row lies.
contents=(ExtListView1Icons ExtListView1Icons ExtListView1Icons ExtListView1)
folders=(PTShellList1Icons PTShellList1Icons PTShellList1Icons PTShellList1)
first=("48 16" "24 12" "24 10" "40 30")

# File > Open, the archive's path typed into the picker.
open_archive() {  # path
  local opn
  keys_to "$win" alt+f
  wait_quiet
  xdotool key o
  opn=$(find_window '^Open$') || fail "File > Open showed no picker"
  xdotool windowfocus --sync "$opn" type --delay 5 "$1"
  xdotool key Return
  wait_window_gone '^Open$' || fail "the picker did not close"
}

# The tree's last logged current row is the folder.
tree_row_on() {  # folder
  [ "$(grep '^geometry PTShellTree1.current ' "$log" | tail -1 | cut -d' ' -f7-)" = "$1" ]
}

"$parcelon" &
pid=$!
trap 'kill $pid 2>/dev/null || true' EXIT
win=$(answer_first_start)
xdotool windowmove "$win" 0 0
wait_log "geometry Lastarchive " >/dev/null

for s in 0 1 2 3; do
  say "style ${names[$s]}"
  zip=$work/arch/s$s.zip
  read -r fx fy <<<"${first[$s]}"
  # The style from the View menu: the Toolbar submenu, then the four styles.
  note "panes style $s"
  keys_to "$win" alt+v
  wait_quiet
  for _ in $(seq 0 "$s"); do xdotool key Down; done
  xdotool key Return
  wait_new "panes style $s"

  open_archive "$zip"
  wait_listed "$zip" >/dev/null || fail "$zip was not listed"
  go_to "$work/out" "$s"
  shot "0$s-1-${names[$s]// /-}-listed"

  # The first row dragged onto the folder list: extracted into its folder, without a question.
  drag "${contents[$s]}" "$fx" "$fy" "${folders[$s]}" 120 80
  wait_file "$work/out/first$s.txt" || fail "the row dropped on the folder list was not extracted (${names[$s]})"
  cmp <(unzip -p "$zip" "first$s.txt") "$work/out/first$s.txt" || fail "the extracted row differs (${names[$s]})"
  shot "0$s-2-row-extracted"

  # In Large icons also onto the tree's folder: the question, Yes, and the row is there.
  if [ "$s" = 0 ]; then
    go_to "$work/tree" 0
    wait_for "the tree's row of $work/tree" tree_row_on "$work/tree"
    drag "${contents[$s]}" "$fx" "$fy" PTShellTree1.current 20 6
    msg=$(find_window '^Parcelon$') || fail "a row dropped on the tree asked nothing"
    shot 00-3-tree-question
    keys_to "$msg" alt+y
    wait_window_gone '^Parcelon$' || fail "Yes did not close the question"
    wait_file "$work/tree/first0.txt" 600 || fail "Yes extracted nothing into the tree's folder"
    cmp <(unzip -p "$zip" first0.txt) "$work/tree/first0.txt" || fail "the row extracted on the tree differs"
  fi

  # A file from another program dropped on the contents list joins the archive.
  "$dragsource" "$work/new/add$s.txt" &
  src_pid=$!
  src=$(find_window '^Drag source$') || fail "the drag source did not show"
  read -r lx ly < <(centre "${contents[$s]}")
  drag_to "$src" "$win" "$lx" "$ly"
  msg=$(find_window '^Parcelon$') || fail "no job ran after the drop on the contents list (${names[$s]})"
  keys_to "$msg" Return
  wait_window_gone '^Parcelon$'
  wait_log "$zip	3	" >/dev/null || fail "the dropped file was not added (${names[$s]})"
  kill "$src_pid" 2>/dev/null || true
  wait_window_gone '^Drag source$' || true
  entries=$(unzip -Z1 "$zip")
  grep -qx "add$s.txt" <<<"$entries" || grep -q "/add$s.txt\$" <<<"$entries" \
    || fail "add$s.txt is not in $zip: $entries"
  unzip -tq "$zip" >/dev/null || fail "unzip -t refused $zip"
  shot "0$s-4-file-added"

  # Esc in the contents list closes the archive.
  click "${contents[$s]}" "$fx" "$fy"
  note "closed $zip"
  xdotool key Escape
  wait_new "closed $zip"
  shot "0$s-5-closed"
done

exit_parcelon "$win" "$pid"
trap - EXIT
DRIVE

bash "$here/xvfb_session.sh" bash "$work/drive.sh" "$work" "$parcelon" "$here/xvfb_lib.sh" "$dragsource"
echo "view_styles: screenshots in $review"
