#!/usr/bin/env bash
# The settings sheet "Properties" and the window's events in the real program under Xvfb, driven
# with keys and clicks only: Ctrl+Alt+P opens the sheet, values are changed on four of its pages
# (a bad time is refused first, the upload folder comes from the "Browse" picker), OK saves,
# and the settings file and the start-up entry are checked on disk.
# Then drags: a file from the folder list onto the open ZIP, an entry onto the tree's folder, a
# new download, files from another program onto the open ZIP and onto an ARJ archive.
# Usage: settings.sh PARCELON DRAG_SOURCE REVIEW_FOLDER (the screenshots are kept there).
set -euo pipefail
parcelon=${1:?usage: settings.sh PARCELON DRAG_SOURCE REVIEW_FOLDER}
dragsource=${2:?usage: settings.sh PARCELON DRAG_SOURCE REVIEW_FOLDER}
review=${3:?usage: settings.sh PARCELON DRAG_SOURCE REVIEW_FOLDER}
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=fresh_home.sh
source "$(dirname "${BASH_SOURCE[0]}")/fresh_home.sh"
walk_needs_tools "settings" Xvfb xdotool jq zip zipinfo unzip arj
walk_needs_programs "settings" "$parcelon" "$dragsource"
# The drops below aim at a row of the folder tree, which moves when folders above it come and go:
# under /var/tmp, quieter than /tmp, with a name that sorts before the other programs' folders.
work=$(mktemp -d -p /var/tmp 0parcelon-settings.XXXXXX)
# The screenshots are kept also when a step fails, to see where.
trap 'mkdir -p "$review"; rm -f "$review"/*.png; cp "$work"/shots/*.png "$work/listed.log" "$review"/ 2>/dev/null || true; rm -rf "$work"' EXIT
fresh_home "$work"
mkdir -p "$work/dl" "$work/up" "$work/out" "$work/arch" "$work/files" "$work/new"
printf 'alpha\n' >"$work/arch/a.txt"
(cd "$work/arch" && zip -q a.zip a.txt && rm a.txt)
seq 1 3000 >"$work/files/big.txt"
printf 'fresh download\n' >"$work/new/fresh.txt"
(cd "$work/new" && zip -q fresh.zip fresh.txt)
printf 'from elsewhere\n' >"$work/new/extra.txt"
(cd "$work/arch" && printf 'arj entry\n' >in.txt && arj a -y old.arj in.txt >/dev/null && rm in.txt && cp old.arj old.arj.before)

cat >"$work/drive.sh" <<'DRIVE'
set -euo pipefail
work=$1 parcelon=$2 lib=$3 dragsource=$4
shots=$work/shots log=$work/listed.log
source "$lib"

# A value of the settings key as stored on disk.
setting() {  # subkey name
  jq -r --arg k "$1" --arg n "$2" \
    'reduce ($k | split("\\"))[] as $p (.HKEY_USERS.keys[".Default"].keys.Software.keys.Parcelon; .keys[$p])
     | .values[$n] | (.string // .integer) | tostring' \
    "$PARCELON_CONFIG/settings.json"
}
expect_setting() {  # subkey name value
  local v; v=$(setting "$1" "$2")
  [ "$v" = "$3" ] || { say "$1 \"$2\" is \"$v\", \"$3\" expected"; exit 1; }
}
autostart=$XDG_CONFIG_HOME/autostart/parcelon.desktop

"$parcelon" &
pid=$!
trap 'kill $pid 2>/dev/null || true' EXIT
main=$(answer_first_start)
xdotool windowmove "$main" 0 0
wait_log "geometry Lastarchive " >/dev/null

# Ctrl+Alt+P: the sheet on its General page; the stored "Yes" wrote the start-up entry.
keys_to "$main" ctrl+alt+p
win=$(find_window '^Properties$') || { say "Ctrl+Alt+P did not open the settings sheet"; exit 1; }
xdotool windowmove "$win" 100 100
wait_log "shown general" >/dev/null
[ -f "$autostart" ] || { say "the start-up entry was not written when the sheet opened"; exit 1; }
shot 01-general-page
click general.autorun 8 8
click general.path
xdotool key ctrl+a
xdotool type --delay 5 "$work/dl"
# The upload folder from the picker.
click general.Button2
pick=$(find_window '^Browse$') || { say "B&rowse... did not open the folder picker"; exit 1; }
shot 02-browse-picker
xdotool windowfocus --sync "$pick" key ctrl+a
xdotool type --delay 5 "$work/up"
xdotool key Return
wait_window_gone '^Browse$'
shot 03-general-changed

# "Default ": Lha, an extract folder that is cleared first.
click general.PageControl1:1
wait_log "page general.PageControl1 1" >/dev/null
click general.formatLha 8 8
click general.defaultpath
xdotool type --delay 5 "$work/out"
click general.Clearit 8 8
shot 04-default-page

# "Schedule": 13:99 is refused when the field is left; then 06:30.
click general.PageControl1:2
wait_log "page general.PageControl1 2" >/dev/null
click general.am
xdotool key Home
xdotool type --delay 20 "0745"
click general.pm
xdotool key Home
xdotool type --delay 20 "1399"
xdotool key Tab
msg=$(find_window '^Parcelon$') || { say "leaving a bad time gave no message"; exit 1; }
shot 05-not-a-valid-time
keys_to "$msg" Return
wait_window_gone '^Parcelon$'
xdotool windowfocus --sync "$win" key Home
xdotool type --delay 20 "0630"
shot 06-schedule-page

# "Parameters": the compression rate down to 0.
click general.PageControl1:3
wait_log "page general.PageControl1 3" >/dev/null
click general.Compression
xdotool key Home
shot 07-parameters-page

# "Encoding": parts of at most 5000 bytes.
click general.PageControl1:4
wait_log "page general.PageControl1 4" >/dev/null
click general.Size
xdotool key Home
xdotool type --delay 20 "5000"
shot 08-encoding-page

click general.ok
wait_window_gone '^Properties$'
expect_setting Run Auto No
expect_setting Download Path "$work/dl"
expect_setting Upload Path "$work/up"
expect_setting Format Default Lha
expect_setting Extract Path "$work/out"
expect_setting Extract Clear 1
expect_setting 'Time\TwiceADay' Time1 07:45
expect_setting 'Time\TwiceADay' Time2 06:30
expect_setting Standard Compression 0
expect_setting Encoding Maxsize 5000
[ ! -e "$autostart" ] || { say "the start-up entry stayed after \"load Parcelon at startup\" was unchecked"; exit 1; }
shot 09-saved

win=$main

# File > Open lists the archive; the folder list goes to the files.
keys_to "$main" alt+f
wait_quiet
xdotool key o
opn=$(find_window '^Open$') || { say "File > Open showed no picker"; exit 1; }
xdotool windowfocus --sync "$opn" type --delay 5 "$work/arch/a.zip"
xdotool key Return
wait_listed "$work/arch/a.zip" >/dev/null
go_to "$work/files" 1
shot 10-archive-open

# A file of the folder list dropped on the contents list joins the archive, stored: the
# compression rate is 0 now.
drag PTShellList1 40 26 ExtListView1 200 60
msg=$(find_window '^Parcelon$') || { say "the drop on the archive ran no job"; exit 1; }
shot 11-archive-updated-message
keys_to "$msg" Return
wait_window_gone '^Parcelon$'
wait_log "$work/arch/a.zip	2	" >/dev/null || { say "the dropped file was not added"; exit 1; }
shot 12-file-dropped-on-archive
unzip -tq "$work/arch/a.zip" || { say "unzip -t refused the archive after the drop"; exit 1; }
# Whole outputs are searched: unzip and zipinfo write a line in pieces, and grep -q that ends at
# the match makes the next piece's write fail the pipe (pipefail) though the entry is there.
entries=$(zipinfo "$work/arch/a.zip" '*big.txt' || true)
grep -q ' stor ' <<<"$entries" || { say "big.txt was not stored: $(zipinfo "$work/arch/a.zip")"; exit 1; }

# An entry dropped on the tree's folder: the question; No writes nothing, Yes extracts.
# Folders above it come and go in /var/tmp while other programs run, and the tree moves its rows
# with them: the drop waits until the tree has logged its current row on the folder, and the
# program logs where the drop landed. A drop that a moving row turned onto another folder is
# answered No, and the tree brought back to the folder, before the next try.
tree_drop() {  # folder answer (alt+n or alt+y)
  local try before landed msg
  for try in 1 2 3 4 5; do
    wait_for "the tree's row of $1" tree_row_on "$1"
    before=$(grep -c '^drop PTShellTree1 ' "$log" || true)
    drag ExtListView1 40 26 PTShellTree1.current 20 6
    msg=$(find_window '^Parcelon$') || fail "a drop on the tree asked nothing"
    wait_for "the drop's target in the log" test "$(grep -c '^drop PTShellTree1 ' "$log")" -gt "$before"
    landed=$(grep '^drop PTShellTree1 ' "$log" | tail -1 | cut -d' ' -f3-)
    if [ "$landed" = "$1" ]; then
      [ "$2" != alt+n ] || shot 13-extract-question
      keys_to "$msg" "$2"
      wait_window_gone '^Parcelon$' || fail "the answer did not close the question"
      return 0
    fi
    say "the drop landed on $landed instead of $1 (a row moved); trying again"
    keys_to "$msg" alt+n
    wait_window_gone '^Parcelon$' || fail "No did not close the question"
    go_to "$1" 1
  done
  fail "five drops on the tree missed $1"
}
# True when the tree's last logged current row is the folder.
tree_row_on() {  # folder
  [ "$(grep '^geometry PTShellTree1.current ' "$log" | tail -1 | cut -d' ' -f7-)" = "$1" ]
}
tree_drop "$work/files" alt+n
[ ! -e "$work/files/a.txt" ] || { say "No extracted the entry anyway"; exit 1; }
tree_drop "$work/files" alt+y
wait_file "$work/files/a.txt" 600 || fail "Yes extracted nothing to files/ (a.txt found: $(find "$work" -name a.txt | tr '\n' ' '))"
[ "$(cat "$work/files/a.txt")" = alpha ] || { say "the extracted entry is wrong"; exit 1; }
[ "$(find "$work" -name a.txt | wc -l)" = 1 ] || fail "a.txt was extracted elsewhere too: $(find "$work" -name a.txt | tr '\n' ' ')"
shot 14-extracted

# A new archive in the download folder (set on the sheet above) is listed.
cp "$work/new/fresh.zip" "$work/dl/fresh.zip"
wait_listed "$work/dl/fresh.zip" >/dev/null || { say "the new download was not listed"; exit 1; }
shot 15-download-listed

# A file dragged from another program onto the open ZIP joins it.
"$dragsource" "$work/new/extra.txt" &
src_pid=$!
src=$(find_window '^Drag source$') || { say "the drag source did not show"; exit 1; }
read -r lx ly < <(centre ExtListView1)
drag_to "$src" "$main" "$lx" "$ly"
msg=$(find_window '^Parcelon$') || { say "no job ran after the drop from another program"; exit 1; }
shot 16-outside-file-dropped
keys_to "$msg" Return
wait_window_gone '^Parcelon$'
wait_log "$work/dl/fresh.zip	2	" >/dev/null || { say "the file from another program was not added"; exit 1; }
entries=$(unzip -l "$work/dl/fresh.zip" || true)
grep -q 'extra.txt$' <<<"$entries" || { say "extra.txt is not in the archive: $entries"; exit 1; }

# The same onto an ARJ archive, which no job writes: nothing happens to it, no other archive
# appears beside it.
keys_to "$main" alt+f
wait_quiet
xdotool key o
opn=$(find_window '^Open$') || { say "File > Open showed no picker"; exit 1; }
xdotool windowfocus --sync "$opn" type --delay 5 "$work/arch/old.arj"
xdotool key Return
wait_listed "$work/arch/old.arj" >/dev/null
read -r lx ly < <(centre ExtListView1)
drag_to "$src" "$main" "$lx" "$ly"
wait_quiet
shot 17-dropped-on-arj
! find_window '^Parcelon$' 3 >/dev/null || { say "a drop on an ARJ archive ran a job"; exit 1; }
cmp -s "$work/arch/old.arj" "$work/arch/old.arj.before" || { say "the ARJ archive was changed"; exit 1; }
stray=$(ls "$work/arch" | grep -iv '^\(a\.zip\|old\.arj\|old\.arj\.before\)$' || true)
[ -z "$stray" ] || { say "stray files beside the ARJ archive: $stray"; exit 1; }
kill "$src_pid" 2>/dev/null || true

exit_parcelon "$main" "$pid"
DRIVE

bash "$here/xvfb_session.sh" bash "$work/drive.sh" "$work" "$parcelon" "$here/xvfb_lib.sh" "$dragsource"
echo "settings: screenshots in $review"
