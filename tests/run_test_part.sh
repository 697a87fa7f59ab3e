#!/usr/bin/env bash
# One part of a GoogleTest binary, as `make test` runs it: the binary's cases split into TOTAL
# parts by GoogleTest's own sharding, this process running part INDEX of them one after another
# in one process. The part gets a $TMPDIR of its own, which must be empty when it ends: a case
# that leaves files behind fails the part. A case that changes the process for the cases after
# it (the environment, the current folder) fails here too, where CTest's one-case runs of the
# same binary (label `unit`) would not see it.
#   tests/run_test_part.sh BINARY INDEX TOTAL
set -uo pipefail
binary=$1 index=$2 total=$3
tmp=$(mktemp -d "${TMPDIR:-/tmp}/parcelon-part.XXXXXX")
TMPDIR=$tmp GTEST_SHARD_INDEX=$index GTEST_TOTAL_SHARDS=$total "$binary" --gtest_brief=1
status=$?
left=$(find "$tmp" -mindepth 1 -maxdepth 1 -printf '%f ' 2>/dev/null)
chmod -R u+rwx "$tmp" 2>/dev/null
rm -rf "$tmp"
if [ "$status" -eq 0 ] && [ -n "$left" ]; then
  echo "left in \$TMPDIR: $left" >&2
  status=1
fi
exit "$status"
