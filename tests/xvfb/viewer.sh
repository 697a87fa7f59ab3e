#!/usr/bin/env bash
# Drives the real parcelpeek under Xvfb as a user would, on a fresh home: opens a ZIP, an LZH
# and a BH archive given on its command line, extracts each through the Extract dialog into a
# folder picked on its Where page (compared with what the peers extract), views an entry in
# the text editor (a fake one that records the file), adds a file dropped on the window and
# sets the ZIP's comment.
# Results are checked with unzip, lhasa and arcprobe; a screenshot of every step is kept.
# Usage: viewer.sh PARCELPEEK ARCPROBE DRAG_SOURCE REVIEW_FOLDER
set -euo pipefail
peek=${1:?usage: viewer.sh PARCELPEEK ARCPROBE DRAG_SOURCE REVIEW_FOLDER}
arcprobe=${2:?} dragsource=${3:?} review=${4:?}
peek=$(realpath "$peek") arcprobe=$(realpath "$arcprobe") dragsource=$(realpath "$dragsource")
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=fresh_home.sh
source "$(dirname "${BASH_SOURCE[0]}")/fresh_home.sh"
walk_needs_tools "parcelpeek" Xvfb xdotool zip unzip jlha lhasa
walk_needs_programs "parcelpeek" "$peek" "$arcprobe" "$dragsource"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fresh_home "$work"
mkdir -p "$work/src/docs" "$work/src/src" "$XDG_DATA_HOME/applications" "$XDG_CONFIG_HOME" "$work/a" "$work/drop"
# The folders the extractions go to, empty, to be picked in the Extract dialog's tree.
mkdir -p "$work/out-zip" "$work/out-lzh" "$work/out-bh"
# The text editor: a desktop entry for text/plain whose program records what it was given.
cat >"$work/fake-editor" <<FAKE
#!/bin/sh
cp "\$1" "$work/viewed.txt"
FAKE
chmod +x "$work/fake-editor"
printf '[Desktop Entry]\nType=Application\nName=Fake editor\nExec=%s %%f\nMimeType=text/plain;\n' "$work/fake-editor" \
  >"$XDG_DATA_HOME/applications/fake-editor.desktop"
printf '[Default Applications]\ntext/plain=fake-editor.desktop\n' >"$XDG_CONFIG_HOME/mimeapps.list"

for i in $(seq 1 12); do seq 1 $((i * 50)) >"$work/src/file$i.txt"; done
echo "the documents' readme" >"$work/src/docs/readme.txt"
echo "the sources' readme" >"$work/src/src/readme.txt"
echo "dropped in" >"$work/drop/added.txt"
(cd "$work/src" && zip -qr "$work/a/a.zip" .)
(cd "$work/src" && jlha a1q "$work/a/b.lzh" file1.txt file2.txt docs/readme.txt >/dev/null)
mkdir -p "$work/flat" && cp "$work"/src/file*.txt "$work/flat/"
(cd "$work/flat" && "$arcprobe" bh-add "$work/a/c.bh" '*.txt' >/dev/null)

cat >"$work/drive.sh" <<'DRIVE'
#!/usr/bin/env bash
set -euo pipefail
work=$1 peek=$2 dragsource=$3 here=$4
shots=$work/shots log=$work/listed.log
source "$here/xvfb_lib.sh"

# Starts the viewer with an archive and waits for its rows.
start() {  # archive rows
  "$peek" "$1" &
  pid=$!
  win=$(find_window '^Parcelon  viewer 2\.1$') || { say "the viewer did not show"; exit 1; }
  xdotool windowmove "$win" 0 0
  line=$(wait_listed "$1")
  expect_rows_in_view "$line" "$2"
}
stop() { kill "$pid"; wait "$pid" 2>/dev/null || true; }

# 1. A ZIP: listed, extracted whole, an entry viewed, a file dropped on it, a comment set.
start "$work/a/a.zip" 14
shot 01-zip-listed
extract_picked "$work/out-zip" 02-extract-dialog
wait_file "$work/out-zip/src/readme.txt"
mkdir -p "$work/peer-zip" && (cd "$work/peer-zip" && unzip -q "$work/a/a.zip")
diff -r "$work/peer-zip" "$work/out-zip" || { say "the extraction differs from unzip's"; exit 1; }
shot 03-zip-extracted

# The last row is src/readme.txt, beside docs/readme.txt of the same name.
click ExtListView1 60 40
xdotool key ctrl+End
click View
wait_file "$work/viewed.txt"
cmp "$work/viewed.txt" <(unzip -p "$work/a/a.zip" src/readme.txt) || { say "View showed another entry"; exit 1; }
shot 04-viewed

"$dragsource" "$work/drop/added.txt" &
src_pid=$!
src=$(find_window '^Drag source$') || { say "the drag source did not show"; exit 1; }
read -r lx ly < <(centre ExtListView1)
drag_to "$src" "$win" "$lx" "$ly"
# The job says what it did; OK goes back to the list.
msg=$(find_window '^Parcelon$') || { shot 05-drop-failed; say "no word from the job after the drop"; exit 1; }
shot 05-dropped-job-done
keys_to "$msg" Return
line=$(wait_log "$work/a/a.zip	15	")
kill "$src_pid" 2>/dev/null || true
# The whole listing is searched: unzip writes it in pieces, and grep -q that ends at the match
# makes the next piece's write fail the pipe (pipefail) though the entry is there.
entries=$(unzip -l "$work/a/a.zip" || true)
grep -q 'added.txt$' <<<"$entries" || { say "the dropped file is not in the archive"; exit 1; }
shot 06-dropped

click Comment
dlg=$(find_window '^Add comments to a\.zip$') || { say "the comment dialog did not show"; exit 1; }
wait_log "shown Form4" >/dev/null
click_in_dialog Form4.SRichEdit1
xdotool type --delay 5 "Made by the viewer"
shot 07-comment-dialog
click_in_dialog Form4.ok
wait_window_gone '^Add comments to'
[ "$(unzip -z "$work/a/a.zip" | tail -n +2)" = "Made by the viewer" ] || { say "the comment was not set"; unzip -z "$work/a/a.zip" >&2; exit 1; }
shot 08-commented
stop

# 2. An LZH written by jlha: listed and extracted, compared with lhasa's extraction.
start "$work/a/b.lzh" 3
shot 09-lzh-listed
extract_picked "$work/out-lzh" 10-lzh-extract-dialog
wait_file "$work/out-lzh/docs/readme.txt"
mkdir -p "$work/peer-lzh" && (cd "$work/peer-lzh" && lhasa xq "$work/a/b.lzh")
diff -r "$work/peer-lzh" "$work/out-lzh" || { say "the LZH extraction differs from lhasa's"; exit 1; }
stop

# 3. A BH written by our writer: listed and extracted, compared with the sources.
start "$work/a/c.bh" 12
shot 11-bh-listed
extract_picked "$work/out-bh" 12-bh-extract-dialog
wait_file "$work/out-bh/file12.txt"
diff -r "$work/flat" "$work/out-bh" || { say "the BH extraction differs from its sources"; exit 1; }
shot 13-bh-extracted
stop
DRIVE
status=0
timeout 300 bash "$here/xvfb_session.sh" bash "$work/drive.sh" "$work" "$peek" "$dragsource" "$here" || status=$?
mkdir -p "$review"
cp "$work"/shots/*.png "$review"/ 2>/dev/null || true
[ "$status" -eq 0 ] || { echo "xvfb: failed; the log:" >&2; cat "$work/listed.log" >&2 || true; exit 1; }
echo "xvfb: screenshots saved in $review"
