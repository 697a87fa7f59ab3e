#!/usr/bin/env bash
# Shared steps for the scripts that drive the real programs under Xvfb with xdotool. Source it
# inside the script that xvfb_session.sh runs, after setting:
#   shots  folder for screenshots        log  the program's PARCELON_LISTING_LOG file
# The program writes to that log one line per listing ("ARCHIVE<TAB>ROWS<TAB>ROWS IN VIEW") and
# "geometry NAME X Y W H" lines for its controls; the steps below wait on those lines, on
# windows and on files, never on fixed sleeps.

say() { echo "xvfb: $*" >&2; }

# Waits until the display has drawn what the last action changed, then saves the screen. The
# camera is tests/xvfb/screen_grab, named by the test's environment (SCREEN_GRAB).
shot() {  # name
  xdotool sync 2>/dev/null || true
  "$SCREEN_GRAB" --quiet "$shots/$1.png"
}

# Ends the walk-through with a screenshot of where it stood.
fail() { say "$*"; "$SCREEN_GRAB" "$shots/zz-failure.png" 2>/dev/null || true; exit 1; }

# Waits until a command succeeds (polling, at most 30 s).
wait_for() {  # description command...
  local what=$1 i; shift
  for i in $(seq 1 300); do "$@" >/dev/null 2>&1 && return 0; sleep 0.1; done
  fail "$what never happened"
}

# Waits until a dialog logged its layout ("shown NAME") one more time than before, so its
# controls can be clicked.
declare -A seen
wait_dialog() {  # objectName
  local i count
  for i in $(seq 1 300); do
    count=$(grep -c "^shown $1\$" "$log" 2>/dev/null || true)
    if [ "${count:-0}" -gt "${seen[$1]:-0}" ]; then seen[$1]=$count; return 0; fi
    sleep 0.1
  done
  fail "the dialog $1 never showed"
}

# Waits for a new log line that is the fixed text (one more than were there before).
wait_new() {  # line
  local i count
  for i in $(seq 1 300); do
    count=$(grep -cxF -- "$1" "$log" 2>/dev/null || true)
    if [ "${count:-0}" -gt "${seen[$1]:-0}" ]; then seen[$1]=$count; return 0; fi
    sleep 0.1
  done
  fail "no new log line '$1'"
}
# Counts the line as it stands, so that the next wait_new waits for one more.
note() { seen[$1]=$(grep -cxF -- "$1" "$log" 2>/dev/null || true); }

# Waits until the screen stops changing: two reads 100 ms apart alike, at most 5 s by the clock.
wait_quiet() { "$SCREEN_GRAB" --quiet || true; }

# The id of the first visible window whose title matches the regular expression. Each look is a
# fresh search: `search --sync` gives up with BadWindow when another window closes meanwhile.
find_window() {  # title-regex [seconds, default 60]
  local deadline=$((SECONDS + ${2:-60})) id
  while :; do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1 || true)
    [ -n "$id" ] && { echo "$id"; return 0; }
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.1
  done
}

# Waits until no visible window matches the title.
wait_window_gone() {  # title-regex [tenths of a second, default 300]
  local i
  for i in $(seq 1 "${2:-300}"); do
    xdotool search --onlyvisible --name "$1" >/dev/null 2>&1 || return 0
    sleep 0.1
  done
  say "window '$1' did not close"; return 1
}

# Waits until a line of the log matches the fixed text and prints that (last) line.
wait_log() {  # fixed-text [tenths of a second, default 300]
  local i line
  for i in $(seq 1 "${2:-300}"); do
    line=$(grep -F -- "$1" "$log" 2>/dev/null | tail -1 || true)
    [ -n "$line" ] && { echo "$line"; return 0; }
    sleep 0.1
  done
  say "no log line with '$1'"; return 1
}

# Waits until the listing of an archive is logged and prints it: archive, rows, rows in view.
wait_listed() {  # archive [tenths of a second, default 300]
  wait_log "$1	" "${2:-300}"
}

# Waits until a file (or folder) exists.
wait_file() {  # path [tenths of a second, default 300]
  local i
  for i in $(seq 1 "${2:-300}"); do
    [ -e "$1" ] && return 0
    sleep 0.1
  done
  say "$1 never appeared"; return 1
}

# Waits until a process has ended and returns its status.
wait_exit() {  # pid [tenths of a second, default 100]
  local i
  for i in $(seq 1 "${2:-100}"); do
    kill -0 "$1" 2>/dev/null || { wait "$1"; return $?; }
    sleep 0.1
  done
  say "process $1 did not end"; return 1
}

# Every start of Parcelon shows the tip of the day while tips at start-up are on (as they are for
# a new user): waits for it and closes it with Escape, which leaves its check box as it was.
close_tip() {
  local tip
  tip=$(find_window '^Tip of the Day$') || fail "the tip of the day did not show"
  xdotool windowfocus --sync "$tip" key Escape
  wait_window_gone '^Tip of the Day$' || fail "the tip of the day did not close"
}

# The centre of a control from the window's last layout line.
centre() {  # control
  grep "^geometry $1 " "$log" | tail -1 | awk '{ print $3 + int($5 / 2), $4 + int($6 / 2) }'
}

# Clicks a control of the window $win (at its centre, or at dx dy from its top left).
click() {  # control [dx dy]
  local x y
  if [ $# -eq 3 ]; then
    read -r x y < <(grep "^geometry $1 " "$log" | tail -1 | awk -v dx="$2" -v dy="$3" '{ print $3 + dx, $4 + dy }')
  else
    read -r x y < <(centre "$1")
  fi
  [ -n "${x:-}" ] || { say "no position known for $1"; return 1; }
  xdotool mousemove --window "$win" "$x" "$y" click 1
}

# Checks a listing line: the rows expected, and at least the first three of them in view.
expect_rows_in_view() {  # line-from-wait_listed rows
  local archive rows shown
  IFS=$'\t' read -r archive rows shown <<<"$1"
  [ "$rows" = "$2" ] || { say "$archive: $rows rows listed, $2 expected"; return 1; }
  [ "$shown" -ge $(( $2 < 3 ? $2 : 3 )) ] || { say "$archive: the contents list shows $shown of its $rows rows"; return 1; }
}

# Sends keys to a window after focusing it.
# A fresh home's first start: the association question is answered No, the tip of the day closed
# (with "off" none is awaited: tips were switched off) and the explorer window awaited; prints the
# window's id. With a name, the question is kept as that screenshot first.
answer_first_start() {  # [screenshot-of-the-question] [tip: close (the default) or off]
  local dlg win
  dlg=$(find_window '^Association$') || fail "the association question did not show"
  [ -z "${1:-}" ] || shot "$1"
  keys_to "$dlg" alt+n
  [ "${2:-close}" = off ] || close_tip
  win=$(find_window '^Parcelnav ?$') || fail "the explorer window did not show"
  echo "$win"
}

# Ends parcelon with File > Exit, by the menu's keys: the item's own shortcut, Ctrl+Alt+X, is
# also the system hot key that puts the window away while Parcelon holds it.
exit_parcelon() {  # window-id pid
  keys_to "$1" alt+f
  xdotool key e
  wait_exit "$2" 100 || fail "parcelon did not end"
}

keys_to() {  # window-id keys...
  local w=$1; shift
  xdotool windowfocus --sync "$w" key "$@"
}

# Drags from the drag-source window (tests/xvfb/drag_source, started with the files) to a point
# of a window, as a user's hand would: press, a short move to start the drag, then a path of small
# steps to the target (a drop needs motion over the target window), and release.
drag_to() {  # source-window-id target-window-id x y
  local src=$1 dst=$2 x=$3 y=$4 i sx sy tx ty
  eval "$(xdotool getwindowgeometry --shell "$src")"; sx=$((X + 110)) sy=$((Y + 60))
  eval "$(xdotool getwindowgeometry --shell "$dst")"; tx=$((X + x)) ty=$((Y + y))
  xdotool mousemove "$sx" "$sy" mousedown 1
  for i in $(seq 1 20); do
    xdotool mousemove "$((sx + (tx - sx) * i / 20))" "$((sy + (ty - sy) * i / 20))" sleep 0.03
  done
  xdotool mousemove "$((tx + 2))" "$((ty + 2))" sleep 0.1 mousemove "$tx" "$ty" sleep 0.1
  xdotool mouseup 1
}

# Drags inside the window ($main, else $win) from a point of one control to a point of another:
# press, a path of small steps, release.
drag() {  # from-control dx dy to-control dx dy
  local sx sy tx ty i w=${main:-$win}
  read -r sx sy < <(grep "^geometry $1 " "$log" | tail -1 | awk -v dx="$2" -v dy="$3" '{ print $3 + dx, $4 + dy }')
  read -r tx ty < <(grep "^geometry $4 " "$log" | tail -1 | awk -v dx="$5" -v dy="$6" '{ print $3 + dx, $4 + dy }')
  [ -n "${sx:-}" ] && [ -n "${tx:-}" ] || { say "no position known for $1 or $4"; return 1; }
  xdotool mousemove --window "$w" "$sx" "$sy" mousedown 1
  for i in $(seq 1 20); do
    xdotool mousemove --window "$w" "$((sx + (tx - sx) * i / 20))" "$((sy + (ty - sy) * i / 20))" sleep 0.03
  done
  xdotool mousemove --window "$w" "$((tx + 2))" "$((ty + 2))" sleep 0.1 mousemove --window "$w" "$tx" "$ty" sleep 0.1
  xdotool mouseup 1
}

# Moves the folder tree (and the folder list) of the window to a folder through its path box
# and waits until the folder list shows its rows (it reads a folder in the background).
go_to() {  # folder rows
  local try
  for try in 1 2 3 4 5; do
    click PTShellCombo1
    xdotool key ctrl+a
    xdotool type --delay 5 "$1"
    xdotool key Return
    if wait_log "folder $1	$2" 30 >/dev/null 2>&1; then wait_quiet; return 0; fi
    # The list sometimes stays empty on a first visit; it shows the rows when it comes back.
    click PTShellCombo1
    xdotool key ctrl+a
    xdotool type --delay 5 "$(dirname "$1")"
    xdotool key Return
    wait_log "folder $(dirname "$1")	" 30 >/dev/null 2>&1 || true
  done
  fail "the folder list never showed the $2 rows of $1"
}

# Clicks a control of the dialog $dlg at its centre, from the dialog's last layout line.
click_in_dialog() {  # dialog.control
  local x y
  read -r x y < <(grep "^geometry $1 " "$log" | tail -1 | awk '{ print $3 + int($5 / 2), $4 + int($6 / 2) }')
  [ -n "${x:-}" ] || { say "no position known for $1"; return 1; }
  xdotool mousemove --window "$dlg" "$x" "$y" click 1
}

# Extracts the archive listed in the window $win through its Extract dialog into a folder typed
# as the target; the dialog is kept as a screenshot.
extract_into() {  # target screenshot
  click Extract
  dlg=$(find_window '^Extract ') || { say "the Extract dialog did not show"; exit 1; }
  wait_log "shown Form6" >/dev/null
  shot "$2"
  xdotool windowfocus --sync "$dlg"
  click_in_dialog Form6.IncCombo1
  xdotool key ctrl+a
  xdotool type --delay 5 "$1"
  click_in_dialog Form6.Extract
  wait_window_gone '^Extract '
}

# Extracts the archive listed in the window $win through its Extract dialog as Parcelpeek wants
# it: the folder is picked on the Where page (its path typed in the page's path box moves the
# tree to it), which enables Extract. The dialog is kept as a screenshot before and after.
extract_picked() {  # existing-folder screenshot
  # Counted in the log as it stands: each start of the viewer may write a log of its own.
  seen[Form6]=$(grep -c '^shown Form6$' "$log" 2>/dev/null || true)
  note "page Form6.PageControl1 2"
  click Extract
  dlg=$(find_window '^Extract ') || fail "the Extract dialog did not show"
  wait_dialog Form6
  shot "$2"
  xdotool windowfocus --sync "$dlg"
  click_in_dialog Form6.PageControl1:2
  wait_new "page Form6.PageControl1 2"
  click_in_dialog Form6.PTShellCombo1
  xdotool key ctrl+a
  xdotool type --delay 5 "$1"
  xdotool key Return
  shot "$2-where"
  click_in_dialog Form6.Extract
  wait_window_gone '^Extract ' || fail "Extract did not start from the folder picked on the Where page"
}
