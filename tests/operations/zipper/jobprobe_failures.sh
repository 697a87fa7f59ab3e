#!/bin/bash
# Failure cases of archive jobs through jobprobe, for every writable format: an unreadable
# source, a read-only target folder and a trash that cannot be written (as an unprivileged user,
# each refusal checked first), a full disk (a file-size limit), a FIFO among the sources, a ZIP
# under a Bh archive's name. Each failure must leave the old archive byte for byte, print a
# message and never the success box. A volume without a trash of its own is no failure: the old
# archive goes to the home trash as a copy.
#   jobprobe_failures.sh JOBPROBE ARCPROBE
set -u
JOBPROBE=$1
ARCPROBE=$2
# shellcheck source=jobprobe_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/jobprobe_lib.sh"
jobprobe_needs zip unzip lhasa setpriv sha256sum timeout

T=$(mktemp -d)
trap 'chmod -R u+rwX "$T" 2>/dev/null; rm -rf "$T"' EXIT
chmod 755 "$T"
# nobody runs its own copy: the build folder may sit below a folder only its owner can enter.
cp "$JOBPROBE" "$T/jobprobe" && chmod 755 "$T/jobprobe" && JOBPROBE=$T/jobprobe
jobprobe_home "$T"
NOBODY=65534

# nobody's job locks live in a cache folder of nobody's own, as each user's do.
mkdir -p "$T/nobody-cache"
nobody() { XDG_CACHE_HOME=$T/nobody-cache setpriv --reuid=$NOBODY --regid=$NOBODY --clear-groups "$@"; }
# Everything of the test's is nobody's but the root jobs' lock folder.
give_to_nobody() {
  chown -R $NOBODY:$NOBODY "$T"
  chown -R 0:0 "$XDG_CACHE_HOME"
}

# expect_kept NAME ARCHIVE SUM_BEFORE STATUS LOG: the job failed, said so, and left the archive.
expect_kept() {
  local name=$1 archive=$2 before=$3 status=$4 log=$5
  [ "$status" -ne 0 ] || fail "$name: exit status 0"
  [ "$(sum "$archive")" = "$before" ] || fail "$name: the old archive changed"
  grep -q "Parcelon \[error\]" "$log" || fail "$name: no message ($(cat "$log"))"
  grep -q "has been \(added\|refreshed\|updated\)" "$log" && fail "$name: the success box was shown"
  ls -a "$(dirname "$archive")" | grep -q parcelon-job && fail "$name: a work file was left behind"
  return 0
}

for format in Zip Lha Bh; do
  e=$(ext $format)
  W=$T/$format
  mkdir -p "$W/src" "$W/out"
  # Bytes that do not compress, the same on every run.
  python3 -c 'import random, sys; random.seed(5); sys.stdout.buffer.write(random.randbytes(100000))' >"$W/src/big.bin"
  echo small >"$W/src/small.txt"
  "$JOBPROBE" add "$W/out/a.$e" --format $format "$W/src/small.txt" >/dev/null 2>&1 || fail "$format: first add"
  give_to_nobody
  before=$(sum "$W/out/a.$e")

  # An unreadable source.
  echo secret >"$W/src/secret.txt"
  chown $NOBODY "$W/src/secret.txt"
  chmod 000 "$W/src/secret.txt"
  nobody cat "$W/src/secret.txt" >/dev/null 2>&1 && fail "$format: the unreadable file can be read"
  for verb in add update; do
    nobody "$JOBPROBE" $verb "$W/out/a.$e" --format $format --recurse "$W/src" 2>"$W/log"
    expect_kept "$format unreadable source ($verb)" "$W/out/a.$e" "$before" $? "$W/log"
  done
  rm -f "$W/src/secret.txt"

  # A read-only target folder.
  touch -d '+1 hour' "$W/src/small.txt"
  chmod 555 "$W/out"
  nobody touch "$W/out/probe" 2>/dev/null && fail "$format: the read-only folder can be written"
  for verb in add update; do
    nobody "$JOBPROBE" $verb "$W/out/a.$e" --format $format --recurse "$W/src" 2>"$W/log"
    expect_kept "$format read-only folder ($verb)" "$W/out/a.$e" "$before" $? "$W/log"
  done
  chmod 755 "$W/out"

  # A full disk: a file-size limit (64 KiB) below the new archive's size.
  for verb in add update; do
    nobody bash -c 'trap "" XFSZ; ulimit -f 64; exec "$@"' _ "$JOBPROBE" $verb "$W/out/a.$e" --format $format \
      --recurse "$W/src" 2>"$W/log"
    expect_kept "$format full disk ($verb)" "$W/out/a.$e" "$before" $? "$W/log"
  done

  # No trash that can be written: the new archive is complete, but the old one cannot go.
  mkdir -p "$T/rodata"
  chown $NOBODY "$T/rodata"
  chmod 555 "$T/rodata"
  nobody mkdir "$T/rodata/Trash" 2>/dev/null && fail "$format: the trash can be made"
  XDG_DATA_HOME=$T/rodata nobody "$JOBPROBE" add "$W/out/a.$e" --format $format "$W/src/small.txt" 2>"$W/log"
  expect_kept "$format no trash" "$W/out/a.$e" "$before" $? "$W/log"

  # A FIFO among the sources is no file to read: the job ends and leaves it out.
  mkfifo "$W/src/pipe"
  chown $NOBODY "$W/src/pipe"
  nobody timeout 60 "$JOBPROBE" update "$W/out/a.$e" --format $format --recurse "$W/src" 2>"$W/log"
  status=$?
  [ $status -eq 0 ] || fail "$format FIFO: status $status ($(cat "$W/log"))"
  "$ARCPROBE" list "$W/out/a.$e" | grep -qi pipe && fail "$format FIFO: the FIFO was stored"
  "$ARCPROBE" test "$W/out/a.$e" >/dev/null 2>&1 || fail "$format FIFO: the archive does not test"
  rm -f "$W/src/pipe"
done

# A volume whose top folder the user cannot write has no trash of its own: the old archive of an
# add reaches the home trash (on another file system) as a copy, and then leaves its folder.
SHM=$(mktemp -d /dev/shm/parcelon-XXXXXX)
trap 'chmod -R u+rwX "$T" 2>/dev/null; rm -rf "$T" "$SHM"' EXIT
chown $NOBODY "$SHM"
[ "$(stat -c %d "$SHM")" != "$(stat -c %d "$T")" ] || fail "no second file system for the home trash"
TOP=$(df --output=target "$T" | tail -1)
nobody mkdir "$TOP/.Trash-$NOBODY" 2>/dev/null && { rmdir "$TOP/.Trash-$NOBODY"; fail "the volume's top folder can be written"; }
for format in Zip Lha Bh; do
  e=$(ext $format)
  W=$T/Top$format
  mkdir -p "$W"
  chown $NOBODY "$W"
  nobody "$JOBPROBE" add "$W/a.$e" --format $format "$T/Zip/src/small.txt" >/dev/null 2>&1 || fail "$format top: first add"
  before=$(sum "$W/a.$e")
  (cd / && HOME=$SHM/home XDG_DATA_HOME=$SHM/home/.local/share nobody "$JOBPROBE" add "$W/a.$e" --format $format \
    "$T/Zip/src/big.bin" 2>"$W/log")
  [ $? -eq 0 ] || fail "$format top: the add failed ($(cat "$W/log"))"
  "$ARCPROBE" list "$W/a.$e" | grep -qi big.bin || fail "$format top: the new archive is not in place"
  [ "$(sum "$SHM/home/.local/share/Trash/files/a.$e")" = "$before" ] || fail "$format top: the old archive is not in the home trash"
  [ -f "$SHM/home/.local/share/Trash/info/a.$e.trashinfo" ] || fail "$format top: no trash information"
done

# Zip deletes and refreshes copy the entries they keep into a new archive: a full disk while it
# is written leaves the old one too.
W=$T/ZipRewrite
mkdir -p "$W/src"
head -c 100000 /dev/urandom >"$W/src/big.bin"
echo small >"$W/src/small.txt"
"$JOBPROBE" add "$W/a.zip" --format Zip --recurse "$W/src" >/dev/null 2>&1 || fail "Zip rewrite: first add"
before=$(sum "$W/a.zip")
bash -c 'trap "" XFSZ; ulimit -f 64; exec "$@"' _ "$JOBPROBE" delete "$W/a.zip" small.txt 2>"$W/log"
expect_kept "Zip full disk (delete)" "$W/a.zip" "$before" $? "$W/log"
touch -d '+1 hour' "$W/src/big.bin"
bash -c 'trap "" XFSZ; ulimit -f 64; exec "$@"' _ "$JOBPROBE" refresh "$W/a.zip" --format Zip --recurse "$W/src" \
  2>"$W/log"
expect_kept "Zip full disk (refresh)" "$W/a.zip" "$before" $? "$W/log"
ls -a "$W" | grep -q -e '\.stage-' -e 'a\.zip\.' && fail "Zip full disk: a work file was left behind"
"$JOBPROBE" delete "$W/a.zip" small.txt 2>"$W/log" || fail "Zip rewrite: delete ($(cat "$W/log"))"
unzip -tq "$W/a.zip" >/dev/null && [ "$(unzip -Z1 "$W/a.zip")" = big.bin ] || fail "Zip rewrite: delete result"

# jobprobe runs without a window system: a delete whose copy needs a password nobody can give
# still deletes the entry (and asks no window for it).
(cd "$W" && echo one >s1.txt && echo two >s2.txt && zip -q -P pw enc.zip s1.txt s2.txt)
"$JOBPROBE" delete "$W/enc.zip" s1.txt 2>"$W/log" || fail "encrypted delete: status $? ($(cat "$W/log"))"
[ "$(unzip -Z1 "$W/enc.zip")" = s2.txt ] && unzip -tq -P pw "$W/enc.zip" >/dev/null || fail "encrypted delete: result"

# A ZIP under a Bh archive's name is never rewritten as one.
W=$T/Named
mkdir -p "$W"
echo z >"$W/z.txt"
(cd "$W" && zip -q x.BH z.txt)
before=$(sum "$W/x.BH")
for verb in add update; do
  "$JOBPROBE" $verb "$W/x.BH" --format Bh "$W/z.txt" 2>"$W/log"
  status=$?
  [ $status -ne 0 ] || fail "ZIP named x.BH ($verb): exit status 0"
  [ "$(sum "$W/x.BH")" = "$before" ] || fail "ZIP named x.BH ($verb): changed"
  grep -q "NOT a BlakHole archive" "$W/log" || fail "ZIP named x.BH ($verb): no message"
done
unzip -tq "$W/x.BH" >/dev/null || fail "ZIP named x.BH: no longer a good ZIP"

# A definition naming sub/../a.zip, where sub is a link out of its folder, rebuilds nothing in the
# folder the link leads out of, and leaves no trash of its own beside the job.
W=$T/Escape
mkdir -p "$W/D" "$W/else/inner" "$W/src"
ln -s ../else/inner "$W/D/sub"
echo a >"$W/src/a.txt"
(cd "$W/src" && zip -q ../else/a.zip a.txt)
before=$(sum "$W/else/a.zip")
printf '[Location]\nFile=%s\nType=Zip\n[Contents]\nCount=1\nFile0=%s\n' "$W/D/sub/../a.zip" "$W/src/a.txt" \
  >"$W/D/a.Qdx"
(cd "$W" && "$JOBPROBE" rebuild "$W/D/a.Qdx" 2>"$W/log")
[ $? -ne 0 ] || fail "rebuild through a link: exit status 0"
[ "$(sum "$W/else/a.zip")" = "$before" ] || fail "rebuild through a link: the other folder's archive changed"
[ -z "$(find "$W" -name '.Trash*')" ] || fail "rebuild through a link: a trash beside the job"

if [ $failures -ne 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "all failure cases kept the old archive"
