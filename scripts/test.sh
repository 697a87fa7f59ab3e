#!/usr/bin/env bash
# `make test`. Every unit test, fuzz-corpus replay and tool check runs in the sanitizer build
# (ASan/UBSan); the walk-throughs (label `walkthrough`) drive the optimised programs under Xvfb.
# Nothing waits for what it does not need: the sanitizer build compiles from the start beside
# the programs, the walk-throughs start as soon as the programs are built, and the unit tests as
# soon as the sanitizer build is done. The walk-throughs mostly wait for their windows; the
# sanitizer build's compile and tests yield the processor to them (nice), so that a window never
# waits for a compiler. Each part's output is shown whole when it ends; the last line is CTest's
# summary of the walk-throughs.
#   scripts/test.sh JOBS BUILD ASAN_BUILD TIMEOUT
set -uo pipefail
jobs=$1 build=$2 asan=$3 timeout=$4
here=$(cd "$(dirname "$0")/.." && pwd)
walk_jobs=$(( jobs > 1 ? jobs / 2 : 1 ))

cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null || exit 1
cmake -S "$here" -B "$asan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPARCELON_SANITIZE=ON >/dev/null || exit 1

logs=$(mktemp -d "${TMPDIR:-/tmp}/parcelon-test.XXXXXX")
trap 'rm -rf "$logs"' EXIT

nice -n 10 cmake --build "$asan" -j "$jobs" >"$logs/asan-build" 2>&1 &
asan_build=$!

walks=
if cmake --build "$build" -j "$jobs" --target programs; then
  ctest --test-dir "$build" -j "$walk_jobs" --timeout "$timeout" -L walkthrough --output-on-failure \
    >"$logs/walkthroughs" 2>&1 &
  walks=$!
fi

units=1
wait "$asan_build"; asan_built=$?
cat "$logs/asan-build"
if [ "$asan_built" -eq 0 ]; then
  nice -n 10 ctest --test-dir "$asan" -j "$jobs" --timeout "$timeout" -LE walkthrough --output-on-failure
  units=$?
fi

[ -n "$walks" ] || exit 1
wait "$walks"; walked=$?
echo
echo "Walk-throughs, the optimised programs under Xvfb:"
cat "$logs/walkthroughs"
[ "$units" -eq 0 ] && [ "$walked" -eq 0 ]
