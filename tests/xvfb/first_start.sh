#!/usr/bin/env bash
# A new user's first start under Xvfb, on a fresh home with no icon theme: `make run`'s command
# starts the real parcelon, which asks about the file associations (answered No) and opens its
# window with no error box. Then, with keys and clicks only: an LHA archive whose names jlha
# stored in Latin-1 and in UTF-8 opens through the Open dialog and shows those names; a cut ZIP
# says what is wrong and is never called empty; and the window started again at a scale factor
# of 2 opens inside the screen. The tip of the day shows at the first start (Next, tips switched
# off, Close), not at the second, and again from the Help toolbar's Tips; F1 opens the help file
# in the desktop's browser, at its top. The splash shows from the start until the association
# question is asked.
# Last, under a window manager (openbox), the window opens with its frame's top, the title bar by
# which it is dragged, inside the screen. Screenshots of every step are kept for review.
# Usage: first_start.sh BUILD_FOLDER RUN_SCRIPT REVIEW_FOLDER
set -euo pipefail
build=${1:?usage: first_start.sh BUILD_FOLDER RUN_SCRIPT REVIEW_FOLDER}
run=${2:?usage: first_start.sh BUILD_FOLDER RUN_SCRIPT REVIEW_FOLDER}
review=${3:?usage: first_start.sh BUILD_FOLDER RUN_SCRIPT REVIEW_FOLDER}
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=fresh_home.sh
source "$(dirname "${BASH_SOURCE[0]}")/fresh_home.sh"
walk_needs_tools "first start" Xvfb xdotool xprop xwininfo openbox zip jlha lhasa
walk_needs_programs "first start" "$build/explorer/parcelon"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fresh_home "$work"
unset QT_SCALE_FACTOR
mkdir -p "$work/src" "$work/archives"

# An LHA archive with a name stored in UTF-8 (by our own writer) and names jlha added in
# Latin-1 (jlha cannot store UTF-8); lhasa must list all three.
printf 'latin\n' >"$work/src/café-ünïcode.txt"
printf 'utf8\n' >"$work/src/Ελληνικά-notes.txt"
seq 1 3000 >"$work/src/README.TXT"
(cd "$work/src" && "$build/tools/arcprobe" lha-add -l1 "$work/archives/names.lzh" 'Ελληνικά-notes.txt' >/dev/null &&
  jlha a1q "$work/archives/names.lzh" 'café-ünïcode.txt' README.TXT >/dev/null)
[ "$(lhasa l "$work/archives/names.lzh" | grep -ci -e '-notes.txt' -e 'code.txt' -e 'readme.txt')" = 3 ] ||
  { echo "first start: lhasa does not list the three names" >&2; exit 1; }
# A ZIP cut short (its directory lost), with a definition beside it.
noise_bytes 100000 1 >"$work/src/big.bin"
(cd "$work/src" && zip -q -0 "$work/whole.zip" big.bin)
head -c 97000 "$work/whole.zip" >"$work/archives/damaged.zip"
printf '[Location]\n' >"$work/archives/damaged.Qdx"

# The desktop's web browser: a stand-in that notes what it was asked to open.
mkdir -p "$XDG_DATA_HOME/applications" "$XDG_CONFIG_HOME"
cat >"$work/fake-browser" <<BROWSER
#!/usr/bin/env bash
printf '%s\n' "\$@" >>"$work/browser.log"
BROWSER
chmod +x "$work/fake-browser"
printf '[Desktop Entry]\nType=Application\nName=Fake browser\nExec=%s %%u\nMimeType=text/html;\n' \
  "$work/fake-browser" >"$XDG_DATA_HOME/applications/fake-browser.desktop"
printf '[Default Applications]\ntext/html=fake-browser.desktop\n' >"$XDG_CONFIG_HOME/mimeapps.list"

cat >"$work/drive.sh" <<'DRIVE'
#!/usr/bin/env bash
set -euo pipefail
work=$1 run=$2 build=$3 lib=$4
shots=$work/shots log=$work/listed.log
source "$lib"
no_message_box() {  # what the user was doing
  if xdotool search --onlyvisible --name '^Parcelon$' >/dev/null 2>&1; then
    shot "error-box-after-$1"
    say "a message box is open after $1"; return 1
  fi
}
open_through_dialog() {  # archive
  click Open
  local dlg
  dlg=$(find_window '^Open$') || { say "the Open dialog did not show"; return 1; }
  # Typed once its path box is laid out: keys before that are lost.
  wait_dialog QFileDialog
  xdotool windowfocus --sync "$dlg" type --delay 5 "$1"
  xdotool key Return
}
read -r screen_w screen_h < <(xdotool getdisplaygeometry)

# 1. make run on a fresh home: the association question, then the window, and no error box.
bash "$run" "$build" >"$work/parcelon.out" 2>&1 &
pid=$!
trap 'kill $pid 2>/dev/null || true' EXIT
# (The splash stands only until the question, too short a time to be seen here; the program's
# own tests follow it.)
dlg=$(find_window '^Association$') || { say "the association question did not show"; exit 1; }
shot 01-association-question
# The question stands alone: the splash went before it was asked.
! xdotool search --onlyvisible --name '^Splash$' >/dev/null 2>&1 ||
  { say "the splash stayed up over the association question"; exit 1; }
keys_to "$dlg" alt+n
# The tip of the day, on for a new user: Next shows the following tip (round the 49), the check
# box "Show tips at startup" goes off, Close ends it.
tip=$(find_window '^Tip of the Day$') || { say "the tip of the day did not show"; exit 1; }
wait_for "the first tip" grep -qx 'tip [0-9]*' "$log"
first=$(grep -x 'tip [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
shot 01a-tip-of-the-day
keys_to "$tip" alt+n
wait_for "the next tip" grep -qx "tip $((first % 49 + 1))" "$log"
keys_to "$tip" alt+s
shot 01b-next-tip-and-tips-off
keys_to "$tip" alt+c
wait_window_gone '^Tip of the Day$' || { say "Close did not end the tip of the day"; exit 1; }
win=$(find_window '^Parcelnav ?$') || { say "the explorer window did not show"; exit 1; }
wait_window_gone '^Splash$' || { say "the splash stayed after the start"; exit 1; }
wait_log "geometry Open " >/dev/null
shot 02-first-window
no_message_box "the first start"

# 2. The LHA archive with Latin-1 and UTF-8 names: the names show as the user gave them.
open_through_dialog "$work/archives/names.lzh"
line=$(wait_listed "$work/archives/names.lzh")
expect_rows_in_view "$line" 3
shot 03-latin1-and-utf8-names
no_message_box "opening names.lzh"

# 3. The damaged ZIP: its error, and never "This file is empty".
open_through_dialog "$work/archives/damaged.zip"
box=$(find_window '^Parcelon$') || fail "the damaged ZIP gave no message"
shot 04-damaged-zip-message
xdotool windowfocus --sync "$box" key Return
wait_listed "$work/archives/damaged.zip" >/dev/null
wait_window_gone '^Parcelon$'
shot 05-after-damaged-zip
no_message_box "the damaged ZIP's message"
[ -e "$work/archives/damaged.Qdx" ] || { say "the damaged ZIP's definition was deleted"; exit 1; }

# 4. File > Exit saves the window's geometry; started again at scale factor 2, the window opens
#    inside the screen.
xdotool windowfocus --sync "$win" key alt+f e
wait_exit "$pid" 200 || { say "File > Exit did not end the program"; exit 1; }
ideas=$(grep -c '^geometry IDEA ' "$log" || true)
tips_before=$(grep -cx 'tip [0-9]*' "$log")
QT_SCALE_FACTOR=2 bash "$run" "$build" >>"$work/parcelon.out" 2>&1 &
pid=$!
# "No" without "Never display this message" asks again at the next start. Tips were switched
# off: this start shows none.
win=$(answer_first_start "" off)
if xdotool search --onlyvisible --name '^Tip of the Day$' >/dev/null 2>&1 ||
  [ "$(grep -cx 'tip [0-9]*' "$log")" != "$tips_before" ]; then
  shot 06-tip-shown-again; say "the tip of the day showed although it was switched off"; exit 1
fi
wait_quiet
eval "$(xdotool getwindowgeometry --shell "$win")"
say "at scale factor 2 the window is ${WIDTH}x${HEIGHT} at $X,$Y on a ${screen_w}x${screen_h} screen"
[ "$X" -ge 0 ] && [ "$Y" -ge 0 ] && [ $((X + WIDTH)) -le "$screen_w" ] && [ $((Y + HEIGHT)) -le "$screen_h" ] ||
  { shot 06-scale-factor-2; say "the window does not fit on the screen"; exit 1; }
shot 06-scale-factor-2
no_message_box "the start at scale factor 2"

# 5. The Help toolbar's Tips shows the tip again, its check box off as it was left; Escape
#    closes it. F1 opens the help file beside the program in the desktop's browser, at its top.
#    (The layout is logged in the window's own units, half the screen's pixels at this scale.)
wait_for "the layout at scale factor 2" test "$(grep -c '^geometry IDEA ' "$log")" -gt "$ideas"
read -r x y < <(centre IDEA)
xdotool mousemove --window "$win" $((x * 2)) $((y * 2)) click 1
tip=$(find_window '^Tip of the Day$') || { shot 07-no-tip; say "Tips did not show the tip of the day"; exit 1; }
wait_for "a tip on demand" test "$(grep -cx 'tip [0-9]*' "$log")" -gt "$tips_before"
shot 07-tips-on-demand
keys_to "$tip" Escape
wait_window_gone '^Tip of the Day$' || { say "Escape did not close the tip of the day"; exit 1; }
keys_to "$win" F1
wait_for "the browser to be started" test -s "$work/browser.log"
[ "$(cat "$work/browser.log")" = "file://$build/explorer/Parcelonhelp.html" ] ||
  { say "F1 opened $(cat "$work/browser.log")"; exit 1; }
no_message_box "F1"
xdotool windowfocus --sync "$win" key alt+f e
wait_exit "$pid" 200 || { say "File > Exit did not end the program"; exit 1; }

# 6. Under a window manager, started again on its saved place: the frame's top (the title bar)
#    is inside the screen.
# (The window manager's own themes lie in the system's data folders, which the fresh home hides.)
XDG_DATA_DIRS=/usr/local/share:/usr/share openbox --sm-disable >"$work/openbox.out" 2>&1 &
wm=$!
trap 'kill $pid $wm 2>/dev/null || true' EXIT
wait_for "the window manager" sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"'
bash "$run" "$build" >>"$work/parcelon.out" 2>&1 &
pid=$!
win=$(answer_first_start "" off)
wait_for "the window's frame" sh -c "xprop -id $win _NET_FRAME_EXTENTS | grep -q ' = '"
wait_quiet
read -r frame_top < <(xprop -id "$win" _NET_FRAME_EXTENTS | sed 's/.*= *//' | awk -F', *' '{ print $3 }')
client_y=$(xwininfo -id "$win" | awk '/Absolute upper-left Y/ { print $4 }')
shot 08-frame-inside-the-screen
say "under openbox the window's client area starts at y=$client_y below a frame top of $frame_top pixels"
[ $((client_y - frame_top)) -ge 0 ] || { say "the title bar is above the top of the screen"; exit 1; }
xdotool windowfocus --sync "$win" key alt+f e
wait_exit "$pid" 200 || { say "File > Exit did not end the program"; exit 1; }
kill "$wm" 2>/dev/null || true
trap - EXIT
DRIVE
status=0
timeout 360 bash "$here/xvfb_session.sh" bash "$work/drive.sh" "$work" "$run" "$build" "$here/xvfb_lib.sh" || status=$?
mkdir -p "$review"
rm -f "$review"/*.png
cp "$work"/shots/*.png "$review"/ 2>/dev/null || true
if [ "$status" -ne 0 ]; then
  echo "first start: failed; the log:" >&2
  cat "$work/listed.log" "$work/parcelon.out" >&2 || true
  exit 1
fi
echo "first start: screenshots saved in $review"
