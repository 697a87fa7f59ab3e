#!/usr/bin/env bash
# Drives the real parcelon under Xvfb with keys and clicks only: cuts two entries from a ZIP and
# pastes them into an LZH (unzip, lhasa and cmp check both archives), makes a self-extracting program
# of a ZIP and of an LZH with the Archive toolbar, runs each in an empty folder and compares
# what it wrote with the sources (diff -r; unzip and jlha test the programs), converts the ZIP
# program back to a plain archive (cmp with the original), encodes a file from the folder list
# (uudecode agrees) and decodes it again; an entry cut and never pasted goes to the trash when
# the program ends. A screenshot of each step is kept.
# Usage: archive_commands.sh PARCELON REVIEW_FOLDER
set -euo pipefail
parcelon=${1:?usage: archive_commands.sh PARCELON REVIEW_FOLDER}
review=${2:?usage: archive_commands.sh PARCELON REVIEW_FOLDER}
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=fresh_home.sh
source "$(dirname "${BASH_SOURCE[0]}")/fresh_home.sh"
walk_needs_tools "archive commands" Xvfb xdotool zip zipinfo unzip jlha lhasa uudecode cmp diff
walk_needs_programs "archive commands" "$parcelon"
for stub in ZipSfx.exe LhaSfx.exe; do
  [ -x "$(dirname "$parcelon")/$stub" ] || { echo "archive commands: $stub is not beside parcelon" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fresh_home "$work"
mkdir -p "$work/src/docs" "$work/zip" "$work/lzh" "$work/enc" "$work/dec" "$work/run-zip" "$work/run-lzh" \
         "$work/clip" "$work/pasted"
for i in $(seq 1 12); do seq 1 $((i * 300)) >"$work/src/file$i.txt"; done
printf 'notes\n' >"$work/src/docs/notes.txt"
noise_bytes 30000 3 >"$work/src/docs/random.bin"
(cd "$work/src" && zip -qr "$work/zip/docs.zip" .)
cp "$work/zip/docs.zip" "$work/docs-joined.zip"
mkdir -p "$work/lzh-src/docs"
cp "$work/src/file1.txt" "$work/src/file2.txt" "$work/lzh-src/"
cp "$work/src/docs/notes.txt" "$work/src/docs/random.bin" "$work/lzh-src/docs/"
(cd "$work/lzh-src" && jlha a "$work/lzh/tools.lzh" file1.txt file2.txt docs/notes.txt docs/random.bin >/dev/null)
cp "$work/src/docs/random.bin" "$work/enc/report.bin"
(cd "$work/src" && zip -q "$work/clip/from.zip" file1.txt file2.txt file3.txt file4.txt)
(cd "$work/src" && jlha a1q "$work/clip/to.lzh" file5.txt >/dev/null)

cat >"$work/drive.sh" <<'DRIVE'
#!/usr/bin/env bash
set -euo pipefail
work=$1 parcelon=$2 here=$3
shots=$work/shots log=$work/listed.log
source "$here/xvfb_lib.sh"

# Answers the message box "Parcelon" that the last command showed, after its screenshot.
answer_message() {  # screenshot-name [key, default Return]
  local box
  box=$(find_window '^Parcelon$') || { say "no message box"; return 1; }
  shot "$1"
  xdotool windowfocus --sync "$box" key "${2:-Return}"
  wait_window_gone '^Parcelon$'
}
# Waits for one more log line with the fixed text than there were before (count given).
wait_another() {  # fixed-text count-before
  local i
  for i in $(seq 1 300); do
    [ "$(grep -cF -- "$1" "$log" || true)" -gt "$2" ] && return 0
    sleep 0.1
  done
  say "no new log line with '$1'"; return 1
}
# Lists an archive through the Open button and its dialog (again, when it was listed before).
open_archive() {  # path
  local dlg before
  before=$(grep -cF -- "$1	" "$log" || true)
  click Open
  dlg=$(find_window '^Open$') || { say "the Open dialog did not show"; return 1; }
  xdotool windowfocus --sync "$dlg" type --delay 5 "$1"
  xdotool key Return
  wait_another "$1	" "$before"
}
# Moves the tree to a folder with the path box, waits until the folder list has read it with
# its one file, selects that file (the list's first row) and runs a command on it.
on_only_file() {  # folder command file-written [shot-name]
  click PTShellCombo1
  xdotool key ctrl+a
  xdotool type --delay 5 "$1"
  xdotool key Return
  wait_log "folder $1	1" >/dev/null
  click PTShellList1 40 26
  [ -n "${4:-}" ] && shot "$4"
  click "$2"
  wait_file "$3"
}

# 1. Started with the ZIP archive: the association question (No), then the window.
"$parcelon" "$work/zip/docs.zip" &
pid=$!
trap 'kill $pid 2>/dev/null || true' EXIT
win=$(answer_first_start)
xdotool windowmove "$win" 0 0
wait_listed "$work/zip/docs.zip" >/dev/null
shot 01-zip-listed

# 2. Make Self Exe on the ZIP: the program is written beside it and says so.
click Makesfx
answer_message 02-zip-program-created
wait_file "$work/zip/docs.exe"

# 3. The same for the LZH archive, opened through the Open dialog.
open_archive "$work/lzh/tools.lzh"
shot 03-lzh-listed
click Makesfx
answer_message 04-lzh-program-created
wait_file "$work/lzh/tools.exe"

# 4. The ZIP program listed as a self-extracting archive and turned back into a plain one: its
#    "docs.ZIP" is the docs.zip beside it, which is asked about and replaced.
open_archive "$work/zip/docs.exe"
shot 05-zip-program-listed
click Unsfx
box=$(find_window '^Parcelon$') || fail "Back to native format did not ask about docs.zip"
shot 06-overwrite-asked
xdotool windowfocus --sync "$box" key Return
box_gone() { ! grep -qx "$1" <<<"$(xdotool search --onlyvisible --name '^Parcelon$' 2>/dev/null)"; }
wait_for "the question's closing" box_gone "$box"
answer_message 06-converted-back

# 5. Encode a file of the folder list; then decode what was encoded, in a folder of its own.
on_only_file "$work/enc" Encode "$work/enc/report0.UUE" 07-file-selected
mv "$work/enc/report0.UUE" "$work/dec/mail.uue"
on_only_file "$work/dec" Decode "$work/dec/report.bin"
shot 08-decoded

# 6. Cut the first two rows of a ZIP (a click, a Ctrl+click, Ctrl+X) and paste them into an LZH
#    (Ctrl+V); each archive is listed again with its new rows.
open_archive "$work/clip/from.zip"
click ExtListView1 60 32
xdotool keydown ctrl
click ExtListView1 60 46
xdotool keyup ctrl
shot 09-two-rows-selected
xdotool key ctrl+x
wait_log "$work/clip/from.zip	2	" >/dev/null
shot 10-cut
open_archive "$work/clip/to.lzh"
xdotool windowfocus --sync "$win" key ctrl+v
answer_message 11-pasted
wait_log "$work/clip/to.lzh	3	" >/dev/null
shot 12-lzh-with-pasted-rows

# 7. One more row cut from the ZIP and never pasted; File > Exit sends it to the trash.
open_archive "$work/clip/from.zip"
click ExtListView1 60 32
xdotool key ctrl+x
wait_log "$work/clip/from.zip	1	" >/dev/null
shot 13-cut-not-pasted
xdotool windowfocus --sync "$win" key alt+f e
wait_exit "$pid" 200 || { say "File > Exit did not end parcelon well"; exit 1; }
trap - EXIT
DRIVE
status=0
timeout 300 bash "$here/xvfb_session.sh" bash "$work/drive.sh" "$work" "$parcelon" "$here" || status=$?
mkdir -p "$review"
cp "$work"/shots/*.png "$review"/ 2>/dev/null || true
[ "$status" -eq 0 ] || { echo "archive commands: failed; the log:" >&2; cat "$work/listed.log" >&2 || true; exit 1; }

fail() { echo "archive commands: $*" >&2; exit 1; }
# The programs extract by themselves into empty folders, and the peers read them.
(cd "$work/run-zip" && "$work/zip/docs.exe" >/dev/null) || fail "docs.exe failed"
diff -r "$work/src" "$work/run-zip" || fail "docs.exe did not write the sources"
(cd "$work/run-lzh" && "$work/lzh/tools.exe" >/dev/null) || fail "tools.exe failed"
diff -r "$work/lzh-src" "$work/run-lzh" || fail "tools.exe did not write the sources"
# unzip warns about the program in front of the archive (status 1) and tests every entry.
tested=$(unzip -t "$work/zip/docs.exe" 2>&1 || true)
grep -q '^No errors detected' <<<"$tested" || fail "unzip does not accept docs.exe: $tested"
# lhasa looks for an archive only near the start of a program and finds none in ours (it then
# lists nothing and says nothing is wrong); jlha finds it and tests every entry.
tested=$(jlha t "$work/lzh/tools.exe" 2>&1) || fail "jlha does not accept tools.exe: $tested"
[ "$(grep -c 'Tested' <<<"$tested")" = 4 ] || fail "jlha did not test the four entries of tools.exe: $tested"
# Back to native format gave the archive that was joined, under the name it already had.
[ ! -e "$work/zip/docs.ZIP" ] || fail "docs.ZIP was written beside docs.zip"
cmp "$work/docs-joined.zip" "$work/zip/docs.zip" || fail "docs.zip is not the archive that was joined"
unzip -tq "$work/zip/docs.zip" >/dev/null || fail "unzip does not accept docs.zip"
# The encoded file decodes with the peer, and Decode gave the same bytes.
uudecode -o "$work/peer.bin" "$work/dec/mail.uue" || fail "uudecode refused the encoded file"
cmp "$work/peer.bin" "$work/enc/report.bin" || fail "uudecode disagrees"
cmp "$work/dec/report.bin" "$work/enc/report.bin" || fail "Decode wrote other bytes"
# The two entries cut are gone from the ZIP and in the LZH with their bytes.
left=$(zipinfo -1 "$work/clip/from.zip" | sort | tr '\n' ' ')
pasted=$(lhasa l "$work/clip/to.lzh" | awk 'NR>2 && !/^--/ && !/ Total / {print $NF}' | sort | tr '\n' ' ')
[ "$(wc -w <<<"$left")" = 1 ] || fail "the ZIP holds $left after the cuts"
[ "$(wc -w <<<"$pasted")" = 3 ] || fail "the LZH holds $pasted after the paste"
(cd "$work/pasted" && lhasa xq "$work/clip/to.lzh") || fail "lhasa cannot extract the LZH"
for name in $pasted; do
  grep -qw "$name" <<<"$left" && fail "$name is in both archives"
  cmp "$work/src/$name" "$work/pasted/$name" || fail "$name was pasted with other bytes"
done
# The entry cut last and never pasted is in the trash, with its bytes.
trashed=$(ls "$XDG_DATA_HOME/Trash/files" 2>/dev/null || true)
[ "$(wc -w <<<"$trashed")" = 1 ] || fail "the trash holds '$trashed' after the exit"
grep -qw "$trashed" <<<"$left $pasted" && fail "$trashed is in the trash and in an archive"
cmp "$work/src/$trashed" "$XDG_DATA_HOME/Trash/files/$trashed" || fail "$trashed went to the trash with other bytes"
echo "archive commands: passed; screenshots in $review"
