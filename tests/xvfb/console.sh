#!/usr/bin/env bash
# The command console, the last archives dialog and the assign drive dialog in the real program
# under Xvfb, driven with keys and clicks: Ctrl+Alt+K opens the console, a typed zip line makes
# an archive that unzip -t accepts and zipinfo lists with the names' case kept.
# Usage: console.sh PARCELON REVIEW_FOLDER (the screenshots are kept there).
set -euo pipefail
parcelon=${1:?usage: console.sh PARCELON REVIEW_FOLDER}
review=${2:?usage: console.sh PARCELON REVIEW_FOLDER}
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=fresh_home.sh
source "$(dirname "${BASH_SOURCE[0]}")/fresh_home.sh"
walk_needs_tools "console" Xvfb xdotool unzip zipinfo
walk_needs_programs "console" "$parcelon"
work=$(mktemp -d)
# The screenshots are kept also when a step fails, to see where.
trap 'mkdir -p "$review"; cp "$work"/shots/*.png "$review"/ 2>/dev/null || true; rm -rf "$work"' EXIT
fresh_home "$work"
mkdir -p "$work/src/sub"
printf 'report\n' >"$work/src/Report.TXT"
printf 'notes\n' >"$work/src/notes.txt"
printf 'deep\n' >"$work/src/sub/Deep.txt"
printf 'other\n' >"$work/src/other.doc"

cat >"$work/drive.sh" <<'DRIVE'
set -euo pipefail
work=$1 parcelon=$2 lib=$3
shots=$work/shots log=$work/listed.log
source "$lib"

"$parcelon" &
pid=$!
trap 'kill $pid 2>/dev/null || true' EXIT
win=$(answer_first_start)
xdotool windowmove "$win" 0 0
wait_log "geometry Lastarchive " >/dev/null

# The console: Ctrl+Alt+K, a zip line, the message, exit.
keys_to "$win" ctrl+alt+k
con=$(find_window '^Parcelon Command line$') || { say "Ctrl+Alt+K did not open the console"; exit 1; }
xdotool windowmove "$con" 0 200
shot 01-console-open
xdotool windowfocus --sync "$con" type --delay 20 "cd $work/src"
xdotool key Return
xdotool type --delay 20 'zip -r Backup.zip *.txt'
shot 02-console-line-typed
xdotool key Return
msg=$(find_window '^Parcelon$') || { say "no message after the zip line"; exit 1; }
shot 03-console-message
wait_file "$work/src/Backup.zip"
keys_to "$msg" Return
wait_window_gone '^Parcelon$'
unzip -tq "$work/src/Backup.zip" || { say "unzip -t refused the archive"; exit 1; }
names=$(zipinfo -1 "$work/src/Backup.zip" | sort | tr '\n' ' ')
[ "$names" = "Deep.txt Report.TXT notes.txt " ] || { say "the archive holds: $names"; exit 1; }
xdotool windowfocus --sync "$con" type --delay 20 'md Out'
xdotool key Return
xdotool type --delay 20 'unzip ..\Backup.zip'
xdotool key Return
msg=$(find_window '^Parcelon$') || { say "no message after the unzip line"; exit 1; }
wait_file "$work/src/Out/Report.TXT"
shot 04-console-unzipped-into-new-folder
keys_to "$msg" Return
wait_window_gone '^Parcelon$'
xdotool windowfocus --sync "$con" type --delay 20 'exit'
xdotool key Return
wait_window_gone '^Parcelon Command line$'
win=$(find_window '^Parcelnav ?$') || { say "the explorer did not come back after the console"; exit 1; }

# Assign drive: File menu, keys only; looked at and cancelled.
# New, Open, My Favorites, Last Archive, Assign drive (download and upload are off: no folders).
keys_to "$win" alt+f
wait_quiet
xdotool key --delay 150 Down Down Down Down
shot 05-file-menu
xdotool key Return
adlg=$(find_window '^Assign Drive$' 10) || { say "File > Assign drive did not open its dialog"; exit 1; }
xdotool windowfocus --sync "$adlg" type 'd'
shot 06-assign-drive
keys_to "$adlg" Escape
wait_window_gone '^Assign Drive$'

# Last archives: the tree on the source folder, then the toolbar button and Scan.
click PTShellCombo1
xdotool key ctrl+a
xdotool type --delay 5 "$work/src"
xdotool key Return
wait_quiet
click Lastarchive
ldlg=$(find_window '^Last archive files $') || { say "the last archives dialog did not show"; exit 1; }
shot 07-last-archives
keys_to "$ldlg" Return
wait_window_gone '^Last archive files $'
shot 08-found-archives

exit_parcelon "$win" "$pid"
DRIVE

bash "$here/xvfb_session.sh" bash "$work/drive.sh" "$work" "$parcelon" "$here/xvfb_lib.sh"
echo "console: screenshots in $review"
