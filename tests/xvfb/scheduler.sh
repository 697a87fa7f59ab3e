#!/usr/bin/env bash
# The favourites scheduler and the system hot keys in the real program under Xvfb. A favourite
# made by zip is due every day at 10:00 on a clock the walk-through moves: the program, put away
# with Ctrl+Alt+X, rebuilds it at that time and not before (unzip judges the archive) and shows
# the log of a favourite whose archive is gone. Then the hot keys, pressed with xdotool wherever
# the focus is: Alt+Shift+Z shows the window, Alt+1 lists the first recent archive, Ctrl+Alt+X
# (also with Num Lock on) puts the window away, Ctrl+Alt+V is held by another X client and
# reaches that one, and Alt+X ends the program and empties Temp.
# Usage: scheduler.sh PARCELON HOLD_HOT_KEY REVIEW_FOLDER (the screenshots are kept there).
set -euo pipefail
parcelon=${1:?usage: scheduler.sh PARCELON HOLD_HOT_KEY REVIEW_FOLDER}
holder=${2:?usage: scheduler.sh PARCELON HOLD_HOT_KEY REVIEW_FOLDER}
review=${3:?usage: scheduler.sh PARCELON HOLD_HOT_KEY REVIEW_FOLDER}
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=fresh_home.sh
source "$(dirname "${BASH_SOURCE[0]}")/fresh_home.sh"
walk_needs_tools "scheduler" Xvfb xdotool zip unzip python3
walk_needs_programs "scheduler" "$parcelon" "$holder"
work=$(mktemp -d)
trap 'mkdir -p "$review"; cp "$work"/shots/*.png "$review"/ 2>/dev/null || true; rm -rf "$work"' EXIT
fresh_home "$work"
mkdir -p "$work/src"

# The favourite's archive as zip made it, and a new source file since; an archive to reopen.
printf 'alpha\n' >"$work/src/a.txt"
(cd "$work/src" && zip -q "$work/fav.zip" a.txt)
printf 'bravo\n' >"$work/src/b.txt"
(cd "$work/src" && zip -q "$work/recent.zip" a.txt b.txt)
# Two favourites due every day, last rebuilt yesterday: one of them has lost its archive.
pnq=$PARCELON_HOME/ParcelonFolder/Favorits/Pnq
mkdir -p "$pnq"
yesterday=$(date -d yesterday +%m/%d/%y)
for name in fav gone; do
  cat >"$pnq/$name.Pnq" <<PNQ
[Location]
File=$work/$name.zip
Type=Zip

[Contents]
Count=1
File0=$work/src
Include=
Exclude=
Modified=01/01/80

[HowTo]
Rate=6
FullName=0
Folder=0
Recurse=1
Hidden=0
Move=0

[Update]
Mode=0
Frequency=2
LastUpdate=$yesterday
PNQ
done

cat >"$work/drive.sh" <<'DRIVE'
set -euo pipefail
work=$1 parcelon=$2 holder=$3 lib=$4
shots=$work/shots log=$work/listed.log
source "$lib"
pnq=$PARCELON_HOME/ParcelonFolder/Favorits/Pnq
# The scheduler's clock is a file the walk-through moves (today, half a minute before the
# every-day time of 10:00 am); with it the scheduler ticks every second.
today=$(date +%F)
export PARCELON_SCHEDULER_CLOCK=$work/clock
set_clock() { echo "$today $1" >"$work/clock.new" && mv "$work/clock.new" "$work/clock"; }
set_clock 09:59:30

# A first start writes the settings; File > Exit ends it.
"$parcelon" &
pid=$!
trap 'kill $pid 2>/dev/null || true; kill $hpid 2>/dev/null || true' EXIT
hpid=
win=$(answer_first_start)
keys_to "$win" alt+f e
wait_exit "$pid" 200 || { say "File > Exit did not end the program"; exit 1; }

# The every-day time (12-hour text); recent.zip becomes the first recent archive.
python3 - "$PARCELON_CONFIG/settings.json" 10:00 am "$work/recent.zip" <<'PY'
import json, sys
path, time, ampm, recent = sys.argv[1:]
with open(path) as f: tree = json.load(f)
parcelon = tree["HKEY_USERS"]["keys"][".Default"]["keys"]["Software"]["keys"]["Parcelon"]
every_day = parcelon["keys"]["Time"]["keys"]["EveryDay"]["values"]
every_day["Time"] = {"string": time}
every_day["AmPm"] = {"string": ampm}
user = tree.setdefault("HKEY_CURRENT_USER", {})
for name in ("Software", "Parcelon", "MRU Items"):
    user = user.setdefault("keys", {}).setdefault(name, {})
user.setdefault("values", {})["F0"] = {"string": recent}
with open(path, "w") as f: json.dump(tree, f)
PY

# Another program holds Ctrl+Alt+V before Parcelon starts.
"$holder" 0x76 12 >"$work/holder.out" &
hpid=$!
wait_for "the other client taking Ctrl+Alt+V" grep -q held "$work/holder.out"

"$parcelon" &
pid=$!
win=$(answer_first_start)
xdotool windowmove "$win" 0 0
wait_log "scheduler timer off" >/dev/null || { say "showing the explorer did not stop the scheduler"; exit 1; }
shot 01-explorer-shown

# Ctrl+Alt+X puts the window away (minimised: no notification area here) and the timer runs.
note "explorer minimised"
xdotool key ctrl+alt+x
wait_new "explorer minimised"  # else Ctrl+Alt+X did not put the window away
wait_log "scheduler timer on" >/dev/null || { say "minimising did not start the scheduler"; exit 1; }

# Ticks before the time rebuild nothing.
note "scheduler tick 09:59:30"
wait_new "scheduler tick 09:59:30"
wait_new "scheduler tick 09:59:30"
! grep -qF "scheduled " "$log" || { say "the favourite was rebuilt before its time"; exit 1; }
# Past the time the favourite is rebuilt; the log of the lost one opens as text.
set_clock 10:00:05
line=$(wait_log "scheduled $work/fav.zip	" 600) || { shot zz-no-run; exit 1; }
[ "$line" = "scheduled $work/fav.zip	0" ] || { say "the rebuild failed: $line"; exit 1; }
wait_log "scheduler run 2 ended" 600 >/dev/null
viewer=$(find_window '^Captain log\.log$') || { say "the scheduler's log was not shown"; exit 1; }
xdotool windowmove "$viewer" 300 200
shot 02-captain-log
unzip -tq "$work/fav.zip" >/dev/null || { say "unzip -t refuses the rebuilt archive"; exit 1; }
[ "$(unzip -Z1 "$work/fav.zip" | sort | tr '\n' ' ')" = "a.txt b.txt " ] ||
  { say "the rebuilt archive holds $(unzip -Z1 "$work/fav.zip" | tr '\n' ' ')"; exit 1; }
[ "$(unzip -p "$work/fav.zip" b.txt)" = "bravo" ] || { say "b.txt was not rebuilt into the archive"; exit 1; }
grep -qx "LastUpdate=$(date +%m/%d/%y)" "$pnq/fav.Pnq" || { say "the favourite's LastUpdate is not today"; exit 1; }
grep -qxF "[$work/gone.zip]" "$pnq/Captain log.log" &&
  grep -qx "Error=This file does not exist. or drive C: not ready" "$pnq/Captain log.log" ||
  { say "the log does not hold the lost archive"; cat "$pnq/Captain log.log" >&2; exit 1; }
[ ! -e "$work/gone.zip" ] || { say "an archive was made for the lost favourite"; exit 1; }
keys_to "$viewer" Escape
wait_window_gone '^Captain log\.log$'

# Alt+Shift+Z shows the explorer again.
note "explorer shown"
xdotool key alt+shift+z
wait_new "explorer shown"  # else Alt+Shift+Z did not show the explorer
shot 03-alt-shift-z

# Alt+1 lists the first recent archive.
xdotool key alt+1
line=$(wait_listed "$work/recent.zip") || { say "Alt+1 did not list the first recent archive"; exit 1; }
expect_rows_in_view "$line" 2
shot 04-alt-1

# Ctrl+Alt+V belongs to the other client: it gets the press, Parcelon does nothing with it.
xdotool key ctrl+alt+v
wait_for "the other client getting Ctrl+Alt+V" grep -q pressed "$work/holder.out"

# With Num Lock on, Ctrl+Alt+X still puts the window away.
xdotool key Num_Lock
note "explorer minimised"
xdotool key ctrl+alt+x
wait_new "explorer minimised"  # else Ctrl+Alt+X did nothing with Num Lock on
xdotool key Num_Lock
shot 05-ctrl-alt-x-numlock

# Alt+X ends the program and empties Temp.
temp=$PARCELON_HOME/ParcelonFolder/Temp
printf 'seen\n' >"$temp/viewed.txt"
xdotool key alt+x
status=0
wait_exit "$pid" 200 || status=$?
kill -0 "$pid" 2>/dev/null && { say "Alt+X did not end the program"; exit 1; }
[ "$status" -eq 0 ] || { say "parcelon ended with status $status"; exit 1; }
[ ! -e "$temp/viewed.txt" ] || { say "Alt+X left files in Temp"; exit 1; }
trap 'kill $hpid 2>/dev/null || true' EXIT
DRIVE

status=0
timeout 400 bash "$here/xvfb_session.sh" bash "$work/drive.sh" "$work" "$parcelon" "$holder" \
  "$here/xvfb_lib.sh" || status=$?
if [ "$status" -ne 0 ]; then
  echo "scheduler: failed; the log:" >&2
  cat "$work/listed.log" >&2 || true
  exit 1
fi
echo "scheduler: screenshots in $review"
