#!/usr/bin/env bash
# Drives the real parcelpeek under Xvfb on a BH archive whose stored names point outside its
# folder (an absolute path and "../", both to a private key elsewhere). An empty folder dragged
# onto the window makes the viewer compress the archive's own entries again; then a file is
# dragged on. Checked with arcprobe: the key never enters the archive, the entry beside the
# archive is compressed again and the dropped file is added. A screenshot of every step is kept.
# Usage: viewer_bh_names.sh PARCELPEEK ARCPROBE DRAG_SOURCE REVIEW_FOLDER
set -euo pipefail
peek=${1:?usage: viewer_bh_names.sh PARCELPEEK ARCPROBE DRAG_SOURCE REVIEW_FOLDER}
arcprobe=${2:?} dragsource=${3:?} review=${4:?}
peek=$(realpath "$peek") arcprobe=$(realpath "$arcprobe") dragsource=$(realpath "$dragsource")
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=fresh_home.sh
source "$(dirname "${BASH_SOURCE[0]}")/fresh_home.sh"
walk_needs_tools "parcelpeek BH names" Xvfb xdotool python3
walk_needs_programs "parcelpeek BH names" "$peek" "$arcprobe" "$dragsource"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fresh_home "$work"
mkdir -p "$work/arch" "$work/secret" "$work/drop/empty"

# The key the crafted names point to, bytes that no compressor shrinks (an entry holds them as
# they are), and the ordinary entry's file beside the archive.
noise_bytes 900 54 >"$work/secret/id_rsa"
seq 1 2000 >"$work/arch/plain.txt"
echo "dropped in" >"$work/drop/added.txt"

# Our writer stores the entries (method 0) under stand-in names as long as the hostile ones;
# the names are then put in their place (a BH header has no checksum over its name).
absolute=$work/secret/id_rsa
relative=../secret/id_rsa
stand_in() { printf 'x%.0s' $(seq 1 "$1"); }
abs_stand_in=A$(stand_in $((${#absolute} - 1))) rel_stand_in=R$(stand_in $((${#relative} - 1)))
echo "decoy" >"$work/arch/$abs_stand_in"
echo "decoy" >"$work/arch/$rel_stand_in"
(cd "$work/arch" && "$arcprobe" bh-add -m0 peek.bh plain.txt "$abs_stand_in" "$rel_stand_in" >/dev/null)
rm "$work/arch/$abs_stand_in" "$work/arch/$rel_stand_in"
python3 - "$work/arch/peek.bh" "$abs_stand_in" "$absolute" "$rel_stand_in" "$relative" <<'PY'
import sys
path, pairs = sys.argv[1], sys.argv[2:]
data = open(path, "rb").read()
for old, new in zip(pairs[::2], pairs[1::2]):
    assert data.count(old.encode()) == 1 and len(old) == len(new)
    data = data.replace(old.encode(), new.encode())
open(path, "wb").write(data)
PY
crafted=$("$arcprobe" list "$work/arch/peek.bh")
grep -qF "$absolute	" <<<"$crafted" || { echo "the crafted archive lacks its name" >&2; exit 1; }

cat >"$work/drive.sh" <<'DRIVE'
#!/usr/bin/env bash
set -euo pipefail
work=$1 peek=$2 arcprobe=$3 dragsource=$4 here=$5
shots=$work/shots log=$work/listed.log archive=$work/arch/peek.bh
source "$here/xvfb_lib.sh"

# Nothing of the key in the archive: not in its bytes, not in what it extracts to.
key_kept_out() {  # step
  python3 -c 'import sys; sys.exit(open(sys.argv[2], "rb").read() in open(sys.argv[1], "rb").read())' \
    "$archive" "$work/secret/id_rsa" || fail "$1: the key was read into the archive"
  rm -rf "$work/out" && mkdir "$work/out"
  "$arcprobe" extract "$archive" "$work/out" >/dev/null || fail "$1: arcprobe could not extract the archive"
  while IFS= read -r -d '' f; do
    cmp -s "$f" "$work/secret/id_rsa" && fail "$1: the key came out as $f"
  done < <(find "$work/out" -type f -print0)
  return 0
}

# Listings of the archive logged so far.
listings() { grep -c "^$archive	" "$log" || true; }
listed_after() { [ "$(listings)" -gt "$1" ]; }

# Drags the files onto the contents list, waits for the job's word and for the archive to be
# listed again, and checks the key stayed out and the rows listed.
drop() {  # shot rows file...
  local name=$1 rows=$2 before src_pid src msg lx ly
  shift 2
  before=$(listings)
  "$dragsource" "$@" &
  src_pid=$!
  src=$(find_window '^Drag source$') || fail "the drag source did not show"
  read -r lx ly < <(centre ExtListView1)
  drag_to "$src" "$win" "$lx" "$ly"
  msg=$(find_window '^Parcelon$') || fail "no word from the job after the drop"
  shot "$name-job-done"
  keys_to "$msg" Return
  wait_for "a new listing of the archive" listed_after "$before"
  kill "$src_pid" 2>/dev/null || true
  wait "$src_pid" 2>/dev/null || true
  key_kept_out "$name"
  expect_rows_in_view "$(wait_listed "$archive")" "$rows" || fail "$name: not the rows expected"
}

# The viewer runs in the archive's folder, where "../" leads to the key too.
cd "$work/arch"
"$peek" "$archive" &
pid=$!
win=$(find_window '^Parcelon  viewer 2\.1$') || fail "the viewer did not show"
xdotool windowmove "$win" 0 0
expect_rows_in_view "$(wait_listed "$archive")" 3 || fail "the crafted archive was not listed"
shot 01-crafted-listed

# 1. An empty folder: nothing to add, so the viewer compresses the archive's own entries again.
drop 02-empty-folder 4 "$work/drop/empty"
shot 03-entries-again
entries=$("$arcprobe" list "$archive") || fail "arcprobe could not list the archive"
grep -q 'arch/plain\.txt	[0-9]*	[0-9]*	Fused	' <<<"$entries" ||
  fail "the entry beside the archive was not compressed again"
cmp -s "$work/out/${work#/}/arch/plain.txt" "$work/arch/plain.txt" || fail "the entry compressed again differs"

# 2. A file: it joins the archive, and still nothing of the key does.
drop 04-file 5 "$work/drop/added.txt"
shot 05-file-added
cmp -s "$work/out/${work#/}/drop/added.txt" "$work/drop/added.txt" || fail "the dropped file is not in the archive"
kill "$pid"
wait "$pid" 2>/dev/null || true
DRIVE
status=0
timeout 300 bash "$here/xvfb_session.sh" bash "$work/drive.sh" "$work" "$peek" "$arcprobe" "$dragsource" "$here" ||
  status=$?
mkdir -p "$review"
rm -f "$review"/*.png
cp "$work"/shots/*.png "$review"/ 2>/dev/null || true
[ "$status" -eq 0 ] || { echo "xvfb: failed; the log:" >&2; cat "$work/listed.log" >&2 || true; exit 1; }
echo "xvfb: screenshots saved in $review"
