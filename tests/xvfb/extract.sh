#!/usr/bin/env bash
# Drives the real parcelon under Xvfb with keys and clicks only, as a user taking entries out of
# archives: a ZIP, an LHA, an ARJ and a TAR.GZ made by the peer tools are each extracted with
# Ctrl+E through the Extract dialog into a new folder and compared with what unzip, lhasa, arj
# and tar extract (diff -r; the TAR.GZ gives its TAR, which is opened and extracted in turn);
# docs/readme.txt and src/readme.txt are viewed with Ctrl+N through a stand-in editor that keeps
# what it was given, which must equal "unzip -p"; a 2 GB extraction is cancelled from the
# progress window, leaving no partial file and the earlier files whole. Screenshots of each step
# are kept. Usage: extract.sh PARCELON REVIEW_FOLDER
set -euo pipefail
parcelon=${1:?usage: extract.sh PARCELON REVIEW_FOLDER}
review=${2:?usage: extract.sh PARCELON REVIEW_FOLDER}
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=fresh_home.sh
source "$(dirname "${BASH_SOURCE[0]}")/fresh_home.sh"
walk_needs_tools "xvfb_extract" Xvfb xdotool zip unzip jlha lhasa arj tar gzip cmp diff
walk_needs_programs "xvfb_extract" "$parcelon"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fresh_home "$work"
mkdir -p "$XDG_DATA_HOME/applications" "$XDG_CONFIG_HOME" "$work/src/docs" "$work/src/src/lib" "$work/arch" "$work/peer" "$work/out" "$work/viewed"

# The tree every archive holds: two readme.txt in different folders, text and binary files.
printf 'The documentation readme.\n' >"$work/src/docs/readme.txt"
printf 'The source readme, not the documentation one.\n' >"$work/src/src/readme.txt"
for i in $(seq 1 12); do seq 1 $((i * 300)) >"$work/src/src/lib/part$i.txt"; done
noise_bytes 70000 2 >"$work/src/docs/image.bin"
printf 'top level\n' >"$work/src/top.txt"
names=(top.txt docs/readme.txt docs/image.bin src/readme.txt)
for i in $(seq 1 12); do names+=("src/lib/part$i.txt"); done
(cd "$work/src" && zip -q "$work/arch/tree.zip" "${names[@]}")
(cd "$work/src" && jlha a1q "$work/arch/tree.lzh" "${names[@]}" >/dev/null)
(cd "$work/src" && arj a "$work/arch/tree.arj" "${names[@]}" >/dev/null)
(cd "$work/src" && tar cf "$work/arch/tree.tar" "${names[@]}" && gzip -k "$work/arch/tree.tar" && rm "$work/arch/tree.tar")
# What the peers extract.
mkdir -p "$work/peer/zip" "$work/peer/lzh" "$work/peer/arj" "$work/peer/tar"
unzip -q "$work/arch/tree.zip" -d "$work/peer/zip"
(cd "$work/peer/lzh" && lhasa xq "$work/arch/tree.lzh")
arj x "$work/arch/tree.arj" "$work/peer/arj/" -y >/dev/null
tar xzf "$work/arch/tree.tar.gz" -C "$work/peer/tar"
gzip -dc "$work/arch/tree.tar.gz" >"$work/peer/tree.tar"

# 2 GB of zeros in 128 entries of 16 MB between small files, for the cancelled run.
mkdir -p "$work/big"
printf 'first\n' >"$work/big/a-first.txt"
printf 'second\n' >"$work/big/b-second.txt"
head -c 16M /dev/zero >"$work/big/zeros"
bignames=(a-first.txt b-second.txt)
for i in $(seq -w 1 128); do ln "$work/big/zeros" "$work/big/c-part$i.bin"; bignames+=("c-part$i.bin"); done
printf 'last\n' >"$work/big/z-last.txt"
bignames+=(z-last.txt)
(cd "$work/big" && zip -q -1 "$work/arch/big.zip" "${bignames[@]}")
rm -rf "$work/big"

# The "Notepad" of this desktop: a stand-in that keeps a copy of each file it is given.
cat >"$work/fake-editor" <<EDITOR
#!/bin/sh
n=\$(ls "$work/viewed" | wc -l)
cp "\$1" "$work/viewed/view\$n.txt.part" && mv "$work/viewed/view\$n.txt.part" "$work/viewed/view\$n.txt"
EDITOR
chmod +x "$work/fake-editor"
cat >"$XDG_DATA_HOME/applications/fake-editor.desktop" <<DESKTOP
[Desktop Entry]
Type=Application
Name=Fake editor
Exec=$work/fake-editor %f
MimeType=text/plain;
DESKTOP
printf '[Default Applications]\ntext/plain=fake-editor.desktop\n' >"$XDG_CONFIG_HOME/mimeapps.list"

cat >"$work/drive.sh" <<'DRIVE'
#!/usr/bin/env bash
set -euo pipefail
work=$1 parcelon=$2 here=$3
shots=$work/shots log=$work/listed.log
source "$here/xvfb_lib.sh"

# A click in the contents list, Ctrl+E, the target typed into the dialog's target box, Alt+E
# ("&Extract").
extract_to() {  # target shot-name
  mkdir -p "$1"
  click ExtListView1 60 36
  keys_to "$win" ctrl+e
  local dlg
  dlg=$(find_window '^Extract ') || { say "the Extract dialog did not show"; return 1; }
  keys_to "$dlg" ctrl+a
  xdotool type --delay 5 "$1"
  shot "$2-dialog"
  keys_to "$dlg" alt+e
  wait_window_gone '^Extract '
}

# How many listings of an archive the log holds.
listings() { grep -cF "$1	" "$log" || true; }

# Waits for one more listing of an archive than `before`.
wait_relisted() {  # archive before [tenths, default 300]
  local i
  for i in $(seq 1 "${3:-300}"); do
    [ "$(listings "$1")" -gt "$2" ] && return 0
    sleep 0.1
  done
  return 1
}

# The toolbar's Open button and the archive's path typed into the file dialog.
open_archive() {  # path
  local before odlg
  before=$(listings "$1")
  # A click that comes while the window is still busy with the last command is lost: again.
  odlg=
  for _ in 1 2 3 4 5; do
    click Open
    odlg=$(find_window '^Open$' 6) && break
  done
  [ -n "$odlg" ] || { say "the Open dialog did not show"; return 1; }
  # On a loaded machine the dialog can take the keys before its name field is ready and lose
  # them (it then stays open with an empty name): typed again while it is open.
  for _ in 1 2 3; do
    keys_to "$odlg" ctrl+a
    xdotool type --delay 5 "$1"
    xdotool key Return
    wait_window_gone '^Open$' 100 2>/dev/null && break
  done
  wait_relisted "$1" "$before" || { shot "failed-to-list-$(basename "$1")"; say "$1 was not listed"; return 1; }
}

# Selects row N (from 0) of the contents list: a click on the first row, then Home and Down.
select_row() {  # n
  click ExtListView1 60 36
  xdotool key Home
  local i
  for i in $(seq 1 "$1"); do xdotool key Down; done
}

# 1. Started with the ZIP: extracted with Ctrl+E into a new folder, compared with unzip.
"$parcelon" "$work/arch/tree.zip" &
pid=$!
trap 'kill $pid 2>/dev/null || true' EXIT
win=$(answer_first_start)
xdotool windowmove "$win" 0 0
wait_listed "$work/arch/tree.zip" >/dev/null
shot 01-zip-listed
extract_to "$work/out/zip" 02-zip
diff -r "$work/peer/zip" "$work/out/zip" || { say "the ZIP's tree differs from unzip's"; exit 1; }
shot 03-zip-extracted

# 2. The LHA, the ARJ and the TAR.GZ, each opened through the Open dialog and extracted.
open_archive "$work/arch/tree.lzh"
shot 04-lzh-listed
extract_to "$work/out/lzh" 05-lzh
diff -r "$work/peer/lzh" "$work/out/lzh" || { say "the LHA's tree differs from lhasa's"; exit 1; }
open_archive "$work/arch/tree.arj"
extract_to "$work/out/arj" 06-arj
diff -r "$work/peer/arj" "$work/out/arj" || { say "the ARJ's tree differs from arj's"; exit 1; }
open_archive "$work/arch/tree.tar.gz"
shot 07-tgz-listed
extract_to "$work/out/tgz" 08-tgz
cmp "$work/peer/tree.tar" "$work/out/tgz/tree.tar" || { say "the TAR.GZ's member differs from gzip's"; exit 1; }
# The tree followed the extraction to out/tgz, where tree.tar is the folder list's only file: a
# click on it lists it (the list fills in the background, so the click is repeated until then).
for _ in $(seq 1 10); do
  click PTShellList1 40 26
  wait_listed "$work/out/tgz/tree.tar" 25 >/dev/null 2>&1 && break
done
wait_listed "$work/out/tgz/tree.tar" 1 >/dev/null || { shot failed-to-list-tar; exit 1; }
shot 09-tar-listed
extract_to "$work/out/tar" 10-tar
diff -r "$work/peer/tar" "$work/out/tar" || { say "the TAR's tree differs from tar's"; exit 1; }

# 3. View with Notepad (Ctrl+N) on docs/readme.txt, then on src/readme.txt: each time the
# editor gets the selected entry, never the other readme.txt.
open_archive "$work/arch/tree.zip"
row_of() { zipinfo -1 "$work/arch/tree.zip" | grep -v '/$' | grep -nx "$1" | cut -d: -f1; }
select_row $(( $(row_of docs/readme.txt) - 1 ))
keys_to "$win" ctrl+n
wait_file "$work/viewed/view0.txt" || { shot failed-view-docs; exit 1; }
shot 11-viewed-docs-readme
cmp <(unzip -p "$work/arch/tree.zip" docs/readme.txt) "$work/viewed/view0.txt" \
  || { say "View showed another file than docs/readme.txt"; exit 1; }
select_row $(( $(row_of src/readme.txt) - 1 ))
keys_to "$win" ctrl+n
wait_file "$work/viewed/view1.txt" || { shot failed-view-src; exit 1; }
shot 12-viewed-src-readme
cmp <(unzip -p "$work/arch/tree.zip" src/readme.txt) "$work/viewed/view1.txt" \
  || { say "View showed another file than src/readme.txt"; exit 1; }

# 4. A 2 GB extraction, cancelled from the progress window with its Abort button.
open_archive "$work/arch/big.zip"
mkdir -p "$work/out/big"
click ExtListView1 60 36
keys_to "$win" ctrl+e
dlg=$(find_window '^Extract ') || { say "the Extract dialog did not show"; exit 1; }
keys_to "$dlg" ctrl+a
xdotool type --delay 5 "$work/out/big"
keys_to "$dlg" alt+e
progress=$(find_window '^Extracting' 30) || { say "no progress window"; exit 1; }
# Abort sits centred below the bar.
eval "$(xdotool getwindowgeometry --shell "$progress")"
wait_file "$work/out/big/c-part001.bin"
# The screen is taken while the run goes on (one read, a tenth of a second), and Abort clicked
# right after: the run is over in a second or two.
"$SCREEN_GRAB" "$shots/13-progress-window.png"
xdotool mousemove --window "$progress" $((WIDTH / 2)) $((HEIGHT - 22)) click 1

wait_window_gone '^Extracting' 600
shot 14-after-cancel
cmp <(printf 'first\n') "$work/out/big/a-first.txt" || { say "an earlier file was lost"; exit 1; }
cmp <(printf 'second\n') "$work/out/big/b-second.txt" || { say "an earlier file was lost"; exit 1; }
[ ! -e "$work/out/big/z-last.txt" ] || { say "the run went on after Abort"; exit 1; }
parts=0
for f in "$work"/out/big/*; do
  case "$(basename "$f")" in
    a-first.txt|b-second.txt) ;;
    c-part*.bin) [ "$(stat -c %s "$f")" -eq 16777216 ] || { say "$f is partial"; exit 1; }; parts=$((parts + 1)) ;;
    *) say "$f was left behind"; exit 1 ;;
  esac
done
[ "$parts" -lt 128 ] || { say "Abort stopped nothing"; exit 1; }
say "cancelled after $parts of 128 large entries"
grep -q parcelon-tmp <<<"$(ls -A "$work/out/big")" && { say "a temporary file was left"; exit 1; }

# 5. File > Exit ends the program.
keys_to "$win" alt+f e
wait_exit "$pid" 100 || { say "parcelon did not end well"; exit 1; }
trap - EXIT
DRIVE
status=0
timeout 600 bash "$here/xvfb_session.sh" bash "$work/drive.sh" "$work" "$parcelon" "$here" || status=$?
mkdir -p "$review"
cp "$work"/shots/*.png "$review"/ 2>/dev/null || true
[ "$status" -eq 0 ] || { echo "xvfb_extract: failed; the log:" >&2; cat "$work/listed.log" >&2 || true; exit 1; }
echo "xvfb_extract: saved in $review"
