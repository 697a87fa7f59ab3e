#!/usr/bin/env bash
# The settings sheet "Properties" and the window's events in the real program under Xvfb, driven
# with keys and clicks only: Ctrl+Alt+P opens the sheet, values are changed on four of its pages
# (a bad time is refused first, the upload folder comes from the "Browse" picker), OK saves,
# and the settings file and the start-up entry are checked on disk.
# Usage: xvfb_settings.sh PARCELON REVIEW_FOLDER (the screenshots are kept there).
set -euo pipefail
parcelon=${1:?usage: xvfb_settings.sh PARCELON REVIEW_FOLDER}
review=${2:?usage: xvfb_settings.sh PARCELON REVIEW_FOLDER}
here=$(cd "$(dirname "$0")" && pwd)
for tool in xvfb-run xdotool import jq zip zipinfo; do
  command -v "$tool" >/dev/null || { echo "settings: $tool is missing (scripts/setup-deps.sh installs it)" >&2; exit 1; }
done
[ -x "$parcelon" ] || { echo "settings: $parcelon is not built" >&2; exit 1; }
work=$(mktemp -d)
# The screenshots are kept also when a step fails, to see where.
trap 'mkdir -p "$review"; cp "$work"/shots/*.png "$review"/ 2>/dev/null || true; rm -rf "$work"' EXIT
# shellcheck source=../xvfb/fresh_home.sh
source "$(dirname "${BASH_SOURCE[0]}")/../xvfb/fresh_home.sh"
fresh_home "$work"
mkdir -p "$work/dl" "$work/up" "$work/out"

cat >"$work/drive.sh" <<'DRIVE'
set -euo pipefail
work=$1 parcelon=$2 lib=$3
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
dlg=$(find_window '^Association$') || { say "the association question did not show"; exit 1; }
keys_to "$dlg" alt+n
main=$(find_window '^Parcelnav ?$') || { say "the explorer window did not show"; exit 1; }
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

keys_to "$main" alt+f e
wait_exit "$pid" 100 || true
DRIVE

xvfb-run -a -s "-screen 0 1280x900x24" bash "$work/drive.sh" "$work" "$parcelon" "$here/../xvfb/xvfb_lib.sh"
echo "settings: screenshots in $review"
