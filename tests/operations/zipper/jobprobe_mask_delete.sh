#!/bin/bash
# A delete by a mask (the Delete dialog's "Files") through jobprobe, for ZIP, LHA and BH
# archives: every entry the delete takes leaves its copy in the trash, two of one file name in
# different folders both (the second under a free name); entries that stay have no copy there,
# and nothing is left in the Temp folder.
#   jobprobe_mask_delete.sh JOBPROBE ARCPROBE
set -u
JOBPROBE=$1
ARCPROBE=$2
# shellcheck source=jobprobe_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/jobprobe_lib.sh"
jobprobe_needs zip jlha

T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
jobprobe_home "$T"
TRASH=$XDG_DATA_HOME/Trash/files

mkdir -p "$T/src/a" "$T/src/b"
echo "x in a" >"$T/src/a/x.txt"
echo "x in b" >"$T/src/b/x.txt"
echo "top" >"$T/src/top.txt"
echo "kept" >"$T/src/keep.doc"
files="a/x.txt b/x.txt top.txt keep.doc"

# The stored names an archive holds, with "/", below the source folder (BH keeps whole paths), sorted.
names() { "$ARCPROBE" list "$1" | cut -f1 | sed 's|.*/src/||' | sort; }
# The contents of files, one line each, sorted.
contents() { local f; for f in "$@"; do cat "$f"; done | sort; }

for kind in zip lzh bh; do
  A=$T/$kind/t.$kind
  mkdir -p "$T/$kind"
  rm -rf "$TRASH"
  case $kind in
    zip) (cd "$T/src" && zip -q "$A" $files) ;;
    lzh) (cd "$T/src" && jlha a1q "$A" $files) ;;
    bh) (cd "$T/src" && "$ARCPROBE" bh-add -s "$A" $files >/dev/null) ;;
  esac
  before=$(names "$A")
  [ "$(echo "$before" | wc -l)" -eq 4 ] || { fail "$kind: the archive was not made ($before)"; continue; }
  "$JOBPROBE" delete "$A" --files "*.txt" 2>"$T/$kind/log" || fail "$kind: jobprobe failed ($(cat "$T/$kind/log"))"
  after=$(names "$A")
  deleted=$(comm -23 <(echo "$before") <(echo "$after"))
  echo "$deleted" | grep -qx "top.txt" || fail "$kind: top.txt was not deleted (left: $after)"
  echo "$after" | grep -qx "keep.doc" || fail "$kind: keep.doc went too"
  # Each deleted entry's bytes are in the trash, and only theirs.
  want=$(for n in $deleted; do cat "$T/src/$n"; done | sort)
  got=$(contents "$TRASH"/* 2>/dev/null)
  [ "$got" = "$want" ] || fail "$kind: the trash holds [$got], the deleted entries were [$want]"
  [ -z "$(ls -A "$PARCELON_HOME/ParcelonFolder/Temp" 2>/dev/null)" ] || fail "$kind: files left in the Temp folder"
done
# ZIP masks take the file name in every folder: both x.txt went, and both copies are kept.
zip_left=$(names "$T/zip/t.zip")
[ "$zip_left" = "keep.doc" ] || fail "zip: the mask left [$zip_left]"

[ $failures -eq 0 ] && echo "mask deletes keep every copy"
exit $((failures > 0))
