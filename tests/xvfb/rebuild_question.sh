#!/usr/bin/env bash
# Drives the real parcelon under Xvfb with keys and clicks only through the click on a definition
# file whose archive is gone: the question "File not found" / "do you want to rebuild it ?" shows
# on two lines; No leaves the folder as it was; Yes builds the archive again from the definition
# (an Lha one and a Zip one) and lists it. The rebuilt archives are checked with lhasa and unzip;
# a screenshot of every step is kept.
# Usage: rebuild_question.sh PARCELON JOBPROBE REVIEW_FOLDER
set -euo pipefail
parcelon=${1:?usage: rebuild_question.sh PARCELON JOBPROBE REVIEW_FOLDER}
jobprobe=${2:?usage: rebuild_question.sh PARCELON JOBPROBE REVIEW_FOLDER}
review=${3:?usage: rebuild_question.sh PARCELON JOBPROBE REVIEW_FOLDER}
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=fresh_home.sh
source "$(dirname "${BASH_SOURCE[0]}")/fresh_home.sh"
walk_needs_tools "rebuild question" Xvfb xdotool unzip lhasa
walk_needs_programs "rebuild question" "$parcelon" "$jobprobe"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fresh_home "$work"
mkdir -p "$work/src/sub" "$work/l" "$work/z"
printf 'first file\n' >"$work/src/one.txt"
seq 1 3000 >"$work/src/two.txt"
printf 'deeper\n' >"$work/src/sub/three.txt"
# Two archives made with their definitions beside them, then lost: only the definitions stay.
QT_QPA_PLATFORM=offscreen "$jobprobe" add "$work/l/notes.lzh" --format Lha --paths --recurse --definition "$work/src" 2>/dev/null
QT_QPA_PLATFORM=offscreen "$jobprobe" add "$work/z/docs.zip" --format Zip --recurse --level 9 --definition "$work/src" 2>/dev/null
[ -f "$work/l/notes.Qdx" ] && [ -f "$work/z/docs.Qdx" ] || { echo "rebuild question: jobprobe wrote no definition" >&2; exit 1; }
rm "$work/l/notes.lzh" "$work/z/docs.zip"

cat >"$work/drive.sh" <<'DRIVE'
#!/usr/bin/env bash
set -euo pipefail
work=$1 parcelon=$2 here=$3
shots=$work/shots log=$work/listed.log
# shellcheck source=xvfb_lib.sh
. "$here/xvfb_lib.sh"
# The message box captioned "Parcelon" (polled: a search can fail once while a window closes).
message_box() {
  local m= i
  for i in $(seq 1 300); do
    m=$(xdotool search --onlyvisible --name '^Parcelon$' 2>/dev/null | head -1) || true
    [ -n "$m" ] && { echo "$m"; return 0; }
    sleep 0.1
  done
  return 1
}
# The next such box after the one given (the job's closing message may follow the question
# without a moment between them).
next_box() {  # previous-window-id
  local m i
  for i in $(seq 1 300); do
    m=$(xdotool search --onlyvisible --name '^Parcelon$' 2>/dev/null | grep -vx "$1" | head -1) || true
    [ -n "$m" ] && { echo "$m"; return 0; }
    sleep 0.1
  done
  return 1
}
files_in() { find "$1" -maxdepth 1 -type f -printf '%f\n' | sort | tr '\n' ' '; }

# 1. Start without an archive; first run: the association question.
"$parcelon" &
pid=$!
trap 'kill $pid 2>/dev/null || true' EXIT
win=$(answer_first_start)
xdotool windowmove "$win" 0 0
# Its controls can be clicked once it has logged where they are.
wait_log "geometry PTShellCombo1 " >/dev/null || fail "the window never logged its layout"

# 2. The Lha definition: the question, answered No, changes nothing.
go_to "$work/l" 1
before=$(files_in "$work/l")
click PTShellList1 40 26
q=$(message_box) || fail "no rebuild question"
shot 01-rebuild-question
keys_to "$q" alt+n
wait_window_gone '^Parcelon$' || fail "the question did not close"
[ "$(files_in "$work/l")" = "$before" ] || fail "No changed the folder: $(files_in "$work/l")"
shot 02-after-no

# 3. The same click answered Yes: the archive is built again and listed.
click PTShellList1 40 26
q=$(message_box) || fail "no rebuild question the second time"
keys_to "$q" alt+y
m=$(next_box "$q") || fail "no closing message after the rebuild"
shot 03-lha-rebuilt-message
keys_to "$m" Return
wait_window_gone '^Parcelon$' || fail "the closing message did not close"
line=$(wait_listed "$work/l/notes.lzh") || fail "the rebuilt LZH was not listed"
expect_rows_in_view "$line" 3 || fail "the rebuilt LZH shows the wrong rows"
lhasa t "$work/l/notes.lzh" >/dev/null || fail "lhasa t refuses the rebuilt LZH"
listing=$(lhasa l "$work/l/notes.lzh")
for f in one.txt two.txt three.txt; do
  grep -qi "$f" <<<"$listing" || fail "lhasa does not list $f: $listing"
done
shot 04-lha-rebuilt-listed

# 4. The Zip definition, answered Yes: its level and flat names come back too.
go_to "$work/z" 1
click PTShellList1 40 26
q=$(message_box) || fail "no rebuild question for the Zip definition"
keys_to "$q" alt+y
m=$(next_box "$q") || fail "no closing message after the Zip rebuild"
shot 05-zip-rebuilt-message
keys_to "$m" Return
wait_window_gone '^Parcelon$' || fail "the closing message did not close"
line=$(wait_listed "$work/z/docs.zip") || fail "the rebuilt ZIP was not listed"
expect_rows_in_view "$line" 3 || fail "the rebuilt ZIP shows the wrong rows"
unzip -tq "$work/z/docs.zip" >/dev/null || fail "unzip -t refuses the rebuilt ZIP"
names=$(unzip -Z1 "$work/z/docs.zip" | sort | tr '\n' ' ')
[ "$names" = "one.txt three.txt two.txt " ] || fail "the rebuilt ZIP holds: $names"
# The whole output is searched: zipinfo writes it in pieces, and grep -q that ends at the match
# makes the next piece's write fail the pipe (pipefail) though the level is there.
details=$(zipinfo -v "$work/z/docs.zip" || true)
grep -q "compression sub-type (deflation): *maximum" <<<"$details" || fail "the rebuilt ZIP lost its level"
shot 06-zip-rebuilt-listed

# 5. File > Exit.
exit_parcelon "$win" "$pid"
trap - EXIT
DRIVE
status=0
timeout 300 bash "$here/../xvfb/xvfb_session.sh" bash "$work/drive.sh" "$work" "$parcelon" "$here" || status=$?
mkdir -p "$review"
cp "$work"/shots/*.png "$review"/ 2>/dev/null || true
[ "$status" -eq 0 ] || { echo "rebuild question: failed; the log:" >&2; cat "$work/listed.log" >&2 || true; exit 1; }
echo "rebuild question: screenshots in $review"
