#!/bin/bash
# What jobprobe leaves and says when a job makes no new archive, for every writable format: a
# job whose named sources are missing keeps the old archive byte for byte, names them and exits
# non-zero; a delete of no entry says "Nothing to do"; a FIFO or a dangling link under the
# archive's name is refused at once; a refresh of a missing archive ends with "The file is
# empty"; an LHA archive named docs.lha is updated under that name; a ZIP comment too long to
# store is refused.
#   jobprobe_outcomes.sh JOBPROBE
set -u
JOBPROBE=$1
# shellcheck source=jobprobe_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/jobprobe_lib.sh"
jobprobe_needs lhasa jlha sha256sum timeout

T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
jobprobe_home "$T"

mkdir -p "$T/src"
echo alpha >"$T/src/a.txt"
echo bravo >"$T/src/b.txt"
for format in Zip Lha Bh; do
  e=$(ext $format)
  A=$T/a.$e
  "$JOBPROBE" add "$A" --format $format "$T/src/a.txt" 2>/dev/null || fail "$format: first add"
  before=$(sum "$A")
  for verb in add update; do
    "$JOBPROBE" $verb "$A" --format $format "$T/src/missing.txt" 2>"$T/log"
    [ $? -eq 1 ] || fail "$format $verb of a missing file: exit status not 1"
    [ "$(sum "$A")" = "$before" ] || fail "$format $verb of a missing file: the archive changed"
    grep -q "missing.txt: missing, not added" "$T/log" || fail "$format $verb: the missing file is not named"
  done
  "$JOBPROBE" delete "$A" nothing.txt 2>"$T/log"
  [ $? -eq 1 ] || fail "$format delete of no entry: exit status not 1"
  grep -q "Nothing to do" "$T/log" || fail "$format delete of no entry: no message ($(cat "$T/log"))"
  [ "$(sum "$A")" = "$before" ] || fail "$format delete of no entry: the archive changed"

  mkfifo "$T/f.$e"
  timeout 20 "$JOBPROBE" update "$T/f.$e" --format $format "$T/src/b.txt" 2>"$T/log"
  status=$?
  [ $status -eq 1 ] || fail "$format update on a FIFO: exit status $status"
  [ -p "$T/f.$e" ] || fail "$format update on a FIFO: the FIFO was replaced"
  ln -s nowhere "$T/l.$e"
  "$JOBPROBE" refresh "$T/l.$e" --format $format "$T/src/b.txt" 2>"$T/log"
  [ $? -eq 1 ] || fail "$format refresh through a dangling link: exit status 0"
  [ "$(readlink "$T/l.$e")" = nowhere ] || fail "$format refresh through a dangling link: the link was replaced"
  grep -q "has been" "$T/log" && fail "$format refresh through a dangling link: success said"
done

# A refresh of an archive that is not there fails, says so, and ends as every run does: "The file
# is empty".
"$JOBPROBE" refresh "$T/missing.zip" --format Zip "$T/src/a.txt" 2>"$T/log"
[ $? -eq 1 ] || fail "refresh of a missing archive: exit status not 1"
grep -q "missing.zip not found" "$T/log" || fail "refresh of a missing archive: not named ($(cat "$T/log"))"
grep -q "The file is empty" "$T/log" || fail "refresh of a missing archive: no \"The file is empty\" ($(cat "$T/log"))"
[ -e "$T/missing.zip" ] && fail "refresh of a missing archive: it was made"

# An LHA archive named otherwise than .lzh is updated under its own name.
(cd "$T/src" && jlha a1 ../docs.lha a.txt >/dev/null 2>&1) || fail "jlha could not make docs.lha"
"$JOBPROBE" update "$T/docs.lha" --format Lha "$T/src/b.txt" 2>"$T/log" || fail "update docs.lha: $(cat "$T/log")"
grep -q "docs.lha has been updated" "$T/log" || fail "update docs.lha: $(cat "$T/log")"
[ -e "$T/docs.LZH" ] && fail "update docs.lha wrote docs.LZH"
lhasa l "$T/docs.lha" | grep -qi "b.txt" || fail "update docs.lha: b.txt is not in it"
lhasa t "$T/docs.lha" >/dev/null || fail "update docs.lha: lhasa does not test it"

# A comment longer than a ZIP archive holds is refused, not stored cut.
"$JOBPROBE" add "$T/c.zip" --format Zip "$T/src/a.txt" 2>/dev/null || fail "add c.zip"
before=$(sum "$T/c.zip")
"$JOBPROBE" comment "$T/c.zip" "$(head -c 65536 /dev/zero | tr '\0' c)" 2>"$T/log"
[ $? -eq 1 ] || fail "a comment of 65,536 bytes: exit status not 1"
grep -q "comment is too long" "$T/log" || fail "a comment of 65,536 bytes: no message ($(cat "$T/log"))"
[ "$(sum "$T/c.zip")" = "$before" ] || fail "a comment of 65,536 bytes: the archive changed"

# An empty file under an archive's name stays when a job finds nothing to add to it (Zip and Lha
# say it is empty; Bh refuses it as no BH archive): the job made nothing, so it removes nothing.
for f in e.zip:Zip e.lzh:Lha e.bh:Bh; do
  name=${f%%:*} fmt=${f##*:}
  : >"$T/$name"
  "$JOBPROBE" update "$T/$name" --format "$fmt" "$T/src/missing.txt" 2>"$T/log"
  [ $? -ne 0 ] || fail "update of an empty $name: exit status 0"
  [ "$fmt" = Bh ] || grep -q "The file is empty" "$T/log" || fail "update of an empty $name: no \"The file is empty\" ($(cat "$T/log"))"
  [ -f "$T/$name" ] || fail "update of an empty $name: the file was removed"
done

if [ $failures -ne 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "every job that made no new archive kept the old one and said so"
