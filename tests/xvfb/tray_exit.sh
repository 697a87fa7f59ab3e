#!/usr/bin/env bash
# Ending the real program where the desktop has a notification area: a window manager (openbox)
# and a freedesktop tray (trayer) run under Xvfb, and Parcelon's icon docks in the tray. With
# keys only: Ctrl+Alt+X puts the window away into the tray and the program runs on; File > Exit
# (Alt+F, E) ends the program within seconds and empties its Temp folder; started again, the
# window manager's close (Alt+F4) ends it the same way; and a third start opens a window of its
# own, never "was already started". Screenshots of every step are kept for review.
# Usage: tray_exit.sh PARCELON REVIEW_FOLDER
set -euo pipefail
parcelon=${1:?usage: tray_exit.sh PARCELON REVIEW_FOLDER}
review=${2:?usage: tray_exit.sh PARCELON REVIEW_FOLDER}
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=fresh_home.sh
source "$(dirname "${BASH_SOURCE[0]}")/fresh_home.sh"
walk_needs_tools "tray exit" Xvfb xdotool xprop xwininfo openbox trayer python3
walk_needs_programs "tray exit" "$parcelon"
work=$(mktemp -d)
trap 'mkdir -p "$review"; rm -f "$review"/*.png; cp "$work"/shots/*.png "$review"/ 2>/dev/null || true; rm -rf "$work"' EXIT
fresh_home "$work"

cat >"$work/drive.sh" <<'DRIVE'
set -euo pipefail
work=$1 parcelon=$2 lib=$3
shots=$work/shots log=$work/listed.log
source "$lib"
find_window_of_class() {  # class-regex
  local i id
  for i in $(seq 1 300); do
    id=$(xdotool search --onlyvisible --classname "$1" 2>/dev/null | head -1 || true)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}
temp=$PARCELON_HOME/ParcelonFolder/Temp
pid= wm= tray=
trap 'kill $pid $tray $wm 2>/dev/null || true' EXIT

# The window manager, then the tray; Parcelon looks for a tray once, at its start.
# (Their themes lie in the system's data folders, which the fresh home hides.)
XDG_DATA_DIRS=/usr/local/share:/usr/share openbox --sm-disable >"$work/openbox.out" 2>&1 &
wm=$!
wait_for "the window manager" sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"'
XDG_DATA_DIRS=/usr/local/share:/usr/share trayer --edge top --align right --widthtype request \
  --height 24 --SetDockType true >"$work/trayer.out" 2>&1 &
tray=$!
# The tray is there once it holds the screen's tray selection (asked of the X server through
# Xlib, which every X client has).
tray_owner() {
  python3 - <<'PY'
import ctypes
x = ctypes.CDLL("libX11.so.6")
x.XOpenDisplay.restype, x.XOpenDisplay.argtypes = ctypes.c_void_p, [ctypes.c_char_p]
x.XInternAtom.restype, x.XInternAtom.argtypes = ctypes.c_ulong, [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XGetSelectionOwner.restype, x.XGetSelectionOwner.argtypes = ctypes.c_ulong, [ctypes.c_void_p, ctypes.c_ulong]
display = x.XOpenDisplay(None)
print(x.XGetSelectionOwner(display, x.XInternAtom(display, b"_NET_SYSTEM_TRAY_S0", 0)) if display else 0)
PY
}
wait_for "the tray" test "$(tray_owner)" != 0
panel=$(find_window_of_class '^panel$') || fail "the tray did not show"

# The windows docked in the tray: its window's children, at any depth, less its own.
docked() { xwininfo -tree -id "$panel" | grep -c '^ *0x' || true; }
empty_tray=$(docked)
# Waits until Parcelon's icon sits in the tray.
wait_docked() {
  wait_for "Parcelon's icon in the tray" test "$(docked)" -gt "$empty_tray"
}

# A start on the fresh home: the association question (No), the tip of the day, the window; the
# icon docks in the tray.
start_parcelon() {  # output-file
  "$parcelon" >>"$1" 2>&1 &
  pid=$!
  win=$(answer_first_start)
  wait_docked
  kill -0 "$pid" 2>/dev/null || fail "parcelon ended at its start"
}

# Files that a run left in Temp (a viewed entry, an installer's folder).
fill_temp() {
  mkdir -p "$temp/setup"
  printf 'viewed\n' >"$temp/viewed.txt"
  printf 'setup\n' >"$temp/setup/SETUP.EXE"
}
temp_is_empty() { [ -z "$(ls -A "$temp")" ]; }

# 1. The icon in the tray; Ctrl+Alt+X puts the window away into it and the program runs on;
#    Alt+Shift+Z brings it back.
start_parcelon "$work/parcelon.out"
wait_quiet
shot 01-icon-in-the-tray
note "explorer hidden"
keys_to "$win" ctrl+alt+x
wait_new "explorer hidden"
wait_window_gone '^Parcelnav ?$' || fail "Ctrl+Alt+X did not put the window away"
shot 02-put-away-into-the-tray
kill -0 "$pid" 2>/dev/null || fail "putting the window away ended the program"
note "explorer shown"
xdotool key alt+shift+z
wait_new "explorer shown"
win=$(find_window '^Parcelnav ?$') || fail "Alt+Shift+Z did not bring the window back"

# 2. File > Exit ends the program and empties Temp, the tray notwithstanding.
fill_temp
keys_to "$win" alt+f
wait_quiet
shot 03-file-menu
xdotool key e
status=0
wait_exit "$pid" 100 || status=$?
if kill -0 "$pid" 2>/dev/null; then shot 03a-still-running; fail "File > Exit did not end the program"; fi
[ "$status" -eq 0 ] || fail "parcelon ended with status $status after File > Exit"
temp_is_empty || fail "File > Exit left $(ls -A "$temp" | tr '\n' ' ')in Temp"
wait_for "the icon to leave the tray" test "$(docked)" -le "$empty_tray"
shot 04-ended-by-file-exit

# 3. Started again: the window manager's close (Alt+F4) ends it the same way.
start_parcelon "$work/parcelon.out"
fill_temp
keys_to "$win" alt+F4
status=0
wait_exit "$pid" 100 || status=$?
if kill -0 "$pid" 2>/dev/null; then shot 05a-still-running; fail "the window's close did not end the program"; fi
[ "$status" -eq 0 ] || fail "parcelon ended with status $status after the window's close"
temp_is_empty || fail "the window's close left $(ls -A "$temp" | tr '\n' ' ')in Temp"
shot 05-ended-by-the-window-close

# 4. A new start is a program of its own: its window, no "was already started".
start_parcelon "$work/third.out"
wait_quiet
shot 06-a-new-start
if xdotool search --onlyvisible --name '^Parcelon$' >/dev/null 2>&1 || grep -q "was already started" "$work/third.out"; then
  fail "the new start found an earlier copy running"
fi
keys_to "$win" alt+f
xdotool key e
wait_exit "$pid" 100 || fail "File > Exit did not end the third start"
DRIVE

status=0
timeout 300 bash "$here/xvfb_session.sh" bash "$work/drive.sh" "$work" "$parcelon" "$here/xvfb_lib.sh" || status=$?
if [ "$status" -ne 0 ]; then
  echo "tray exit: failed; the logs:" >&2
  cat "$work/listed.log" "$work"/parcelon.out "$work"/third.out "$work/trayer.out" >&2 2>/dev/null || true
  exit 1
fi
echo "tray exit: screenshots in $review"
