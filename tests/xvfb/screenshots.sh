#!/usr/bin/env bash
# Drives the real parcelon under Xvfb as a user would, on a fresh home with no icon theme, and
# saves a screenshot of each step: the first-run association question (answered No), the window
# started with an archive, a second copy refused, the folder tree moved and an archive clicked in
# the folder list, the archive filter dialog and its result, the About box, an archive opened
# through the Open dialog. Fails when a step does not show what it should, above all when the
# contents list does not show the archive's rows.
# Usage: screenshots.sh PARCELON REVIEW_FOLDER (the screenshots are copied there).
set -euo pipefail
parcelon=${1:?usage: screenshots.sh PARCELON REVIEW_FOLDER}
review=${2:?usage: screenshots.sh PARCELON REVIEW_FOLDER}
# shellcheck source=fresh_home.sh
source "$(dirname "${BASH_SOURCE[0]}")/fresh_home.sh"
walk_needs_tools "screenshots" Xvfb xdotool zip zipinfo jlha arj desktop-file-validate
walk_needs_programs "screenshots" "$parcelon"
lib=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/xvfb_lib.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fresh_home "$work"
mkdir -p "$work/src/docs" "$work/first" "$work/second" "$work/third"
for i in $(seq 1 30); do seq 1 $((i * 40)) >"$work/src/file$i.txt"; done
printf 'notes\n' >"$work/src/docs/notes.txt"
(cd "$work/src" && zip -qr "$work/first/first.zip" .)
(cd "$work/src" && jlha a1q "$work/second/second.lzh" file1.txt file2.txt file3.txt docs/notes.txt >/dev/null)
(cd "$work/src" && arj a -r "$work/third/third.arj" 'file1*.txt' >/dev/null)

cat >"$work/drive.sh" <<'DRIVE'
#!/usr/bin/env bash
set -euo pipefail
work=$1 parcelon=$2
shots=$work/shots log=$work/listed.log
# Waits on windows, log lines and files, never on fixed sleeps.
source "$3"

# 1. First start, with an archive: the association question, then the window with its rows.
"$parcelon" "$work/first/first.zip" &
pid=$!
trap 'kill $pid 2>/dev/null || true' EXIT
win=$(answer_first_start 01-association-question)
xdotool windowmove "$win" 0 0
line=$(wait_listed "$work/first/first.zip")
expect_rows_in_view "$line" "$(zipinfo -1 "$work/first/first.zip" | grep -vc '/$')"
shot 02-started-with-archive

# 2. A second copy says so and ends; the first stays.
"$parcelon" "$work/third/third.arj" &
second=$!
msg=$(find_window '^Parcelon$') || { say "the second copy did not say it was already started"; exit 1; }
shot 03-second-copy-refused
xdotool windowfocus --sync "$msg" key Return
wait "$second" || { say "the second copy ended with status $?"; exit 1; }
kill -0 "$pid" || { say "the first copy ended"; exit 1; }
grep -qF "$work/third/third.arj	" "$log" && { say "the second copy's archive was listed"; exit 1; }

# 3. The path box above the folder tree moves the tree; a click on the archive there lists it.
click PTShellCombo1
xdotool key ctrl+a
xdotool type --delay 5 "$work/second"
xdotool key Return
shot 04-tree-moved
# The folder list fills in the background; on a busy machine the first click can come before
# the archive's row is there, so click again until it is listed.
line=
for _ in $(seq 1 10); do
  click PTShellList1 40 26
  line=$(wait_listed "$work/second/second.lzh" 50 2>/dev/null) && break
done
[ -n "$line" ] || { say "$work/second/second.lzh was never listed"; exit 1; }
expect_rows_in_view "$line" 4
shot 05-clicked-in-folder-list

# 4. The archive filter dialog, and the rows it leaves.
click Filteron
fdlg=$(find_window '^Filter$') || { say "the filter dialog did not show"; exit 1; }
shot 06-filter-dialog
xdotool windowfocus --sync "$fdlg" key ctrl+a
xdotool type --delay 5 'file1*'
xdotool key Return
wait_log "$work/second/second.lzh	1	" >/dev/null || { say "the filter did not leave one row"; exit 1; }
shot 07-filtered

# 5. Help > About.
xdotool windowfocus --sync "$win" key alt+h
# The menu opens, then its "About" item is taken by its key; the box is the splash window.
for _ in $(seq 1 20); do
  wait_quiet
  xdotool key a
  about=$(find_window '^Splash$' 2) && break
  xdotool key Escape
  xdotool windowfocus --sync "$win" key alt+h
done
[ -n "${about:-}" ] || { say "the About box did not show"; exit 1; }
shot 08-about
xdotool windowfocus --sync "$about" key Return
wait_window_gone '^Splash$' || exit 1

# 6. File > Open through the toolbar's Open button, a name typed into the dialog.
click Open
odlg=$(find_window '^Open$') || { say "the Open dialog did not show"; exit 1; }
shot 09-open-dialog
xdotool type --delay 5 "$work/third/third.arj"
xdotool key Return
line=$(wait_listed "$work/third/third.arj")
expect_rows_in_view "$line" 11
shot 10-opened-through-dialog

# 7. File > Exit ends the program.
xdotool windowfocus --sync "$win" key alt+f e
status=0
wait_exit "$pid" || status=$?
kill -0 "$pid" 2>/dev/null && { say "File > Exit did not end the program"; exit 1; }
[ "$status" -eq 0 ] || { say "parcelon ended with status $status"; exit 1; }
trap - EXIT
DRIVE
status=0
timeout 300 bash "$(dirname "$lib")/xvfb_session.sh" bash "$work/drive.sh" "$work" "$parcelon" "$lib" || status=$?
mkdir -p "$review"
cp "$work"/shots/*.png "$review"/ 2>/dev/null || true
[ "$status" -eq 0 ] || { echo "screenshots: failed; the log:" >&2; cat "$work/listed.log" >&2 || true; exit 1; }

# What the first run registered with the desktop is valid.
for entry in "$XDG_DATA_HOME"/applications/*.desktop "$XDG_CONFIG_HOME"/autostart/*.desktop; do
  [ -e "$entry" ] || continue
  desktop-file-validate "$entry" || { echo "screenshots: $entry is not a valid desktop entry" >&2; exit 1; }
done
echo "screenshots: saved in $review"
