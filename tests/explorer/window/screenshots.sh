#!/usr/bin/env bash
# Drives the real parcelon under Xvfb: start with an archive on the command line, move the
# folder tree and click an archive in the folder list, open a third archive through the Open
# dialog. A screenshot of each step is kept for review; the script fails when a step does not
# list the archive's rows.
set -euo pipefail
parcelon=${1:?usage: screenshots.sh PARCELON OUTDIR}
shots=${2:?usage: screenshots.sh PARCELON OUTDIR}
for tool in xvfb-run xdotool import zip zipinfo jlha arj; do
  command -v "$tool" >/dev/null || { echo "screenshots: $tool is missing" >&2; exit 1; }
done
[ -x "$parcelon" ] || { echo "screenshots: $parcelon is not built" >&2; exit 1; }
mkdir -p "$shots"
shots=$(cd "$shots" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export PARCELON_HOME=$work/home PARCELON_CONFIG=$work/config PARCELON_LISTING_LOG=$work/listed.log
mkdir -p "$PARCELON_HOME" "$PARCELON_CONFIG" "$work/src/docs" "$work/first" "$work/second" "$work/third"
for i in $(seq 1 30); do seq 1 $((i * 40)) >"$work/src/file$i.txt"; done
printf 'notes\n' >"$work/src/docs/notes.txt"
(cd "$work/src" && zip -qr "$work/first/first.zip" .)
(cd "$work/src" && jlha a1q "$work/second/second.lzh" file1.txt file2.txt file3.txt docs/notes.txt >/dev/null)
(cd "$work/src" && arj a -r "$work/third/third.arj" file1*.txt >/dev/null)

cat >"$work/drive.sh" <<'DRIVE'
#!/usr/bin/env bash
set -euo pipefail
work=$1 shots=$2 parcelon=$3
"$parcelon" "$work/first/first.zip" &
pid=$!
trap 'kill $pid 2>/dev/null || true' EXIT
win=$(timeout 60 xdotool search --sync --onlyvisible --name 'Parcelnav' | head -1)
[ -n "$win" ] || { echo "screenshots: the Parcelnav window did not appear" >&2; exit 1; }
xdotool windowmove "$win" 0 0
sleep 2
import -window root "$shots/1-started-with-archive.png"

# The path box above the folder tree moves the tree; then a click on the only file there.
xdotool mousemove --window "$win" 90 108 click --repeat 3 1
xdotool type --delay 5 "$work/second"
xdotool key Return
sleep 2
import -window root "$shots/2-tree-moved.png"
xdotool mousemove --window "$win" 260 120 click 1
sleep 2
import -window root "$shots/3-clicked-in-folder-list.png"

# File > Open through the toolbar's Open button, a name typed into the dialog.
xdotool mousemove --window "$win" 101 37 click 1
sleep 2
import -window root "$shots/4-open-dialog.png"
xdotool type --delay 5 "$work/third/third.arj"
xdotool key Return
sleep 2
import -window root "$shots/5-opened-through-dialog.png"
DRIVE
timeout 300 xvfb-run -a -s "-screen 0 1024x768x24" bash "$work/drive.sh" "$work" "$shots" "$parcelon"

expect() {  # archive rows
  if ! grep -qxF "$(printf '%s\t%s' "$1" "$2")" "$work/listed.log"; then
    echo "screenshots: $1 was not shown with $2 rows; the window listed:" >&2
    cat "$work/listed.log" >&2 || true
    exit 1
  fi
}
expect "$work/first/first.zip" "$(zipinfo -1 "$work/first/first.zip" | grep -vc '/$')"
expect "$work/second/second.lzh" 4
expect "$work/third/third.arj" 11
echo "screenshots: saved in $shots"
