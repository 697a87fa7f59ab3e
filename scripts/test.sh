#!/usr/bin/env bash
# `make test`: every test, in both builds: the optimised one and the sanitizer one (ASan/UBSan).
# Each build builds its programs first and starts its walk-throughs (label `walkthrough`: the
# real programs under Xvfb) at once; then it builds the rest and runs the other tests: the
# GoogleTest binaries whole, in parts (label `part`; the one-case entries, label `unit`, are for
# `ctest -R NAME`), the fuzz-corpus replays and the tool and script checks. The two builds go
# side by side, sharing the processors; their compilers and other tests yield them (nice) to the
# walk-throughs, so that a window never waits for a compiler. Each build's output is shown whole
# when it ends; the last line says which builds passed.
#   scripts/test.sh JOBS BUILD ASAN_BUILD TIMEOUT
set -uo pipefail
jobs=$1 build=$2 asan=$3 timeout=$4
here=$(cd "$(dirname "$0")/.." && pwd)
# Two builds' walk-throughs run at once, each mostly waiting for its windows.
walk_jobs=$(( jobs > 1 ? jobs / 2 : 1 ))

"$here/scripts/configure.sh" optimised "$build" || exit 1
"$here/scripts/configure.sh" sanitizer "$asan" || exit 1

logs=$(mktemp -d "${TMPDIR:-/tmp}/parcelon-test.XXXXXX")
trap 'rm -rf "$logs"' EXIT

# When each step ended, in seconds from the start: shown at the end, to see where the time goes.
mark() { echo "$(printf '%5d' "$SECONDS") s  $*" >>"$logs/timeline"; }

# suite NAME FOLDER: builds FOLDER and runs every test of it; the output goes to $logs/NAME.*.
suite() {
  local name=$1 dir=$2 walks tested walked
  nice -n 10 cmake --build "$dir" -j "$jobs" --target programs >"$logs/$name.build" 2>&1 || return 1
  mark "$name: programs built"
  (
    ctest --test-dir "$dir" -j "$walk_jobs" --timeout "$timeout" -L walkthrough --output-on-failure \
      >"$logs/$name.walks" 2>&1
    status=$?
    mark "$name: walk-throughs done"
    exit "$status"
  ) &
  walks=$!
  if ! nice -n 10 cmake --build "$dir" -j "$jobs" >>"$logs/$name.build" 2>&1; then
    wait "$walks"
    return 1
  fi
  mark "$name: everything built"
  nice -n 10 ctest --test-dir "$dir" -j "$jobs" --timeout "$timeout" -LE 'unit|walkthrough' --output-on-failure \
    >"$logs/$name.tests" 2>&1
  tested=$?
  mark "$name: tests done"
  wait "$walks"; walked=$?
  [ "$tested" -eq 0 ] && [ "$walked" -eq 0 ]
}

# warnings NAME: the compiler's warnings in the build's output, each once.
warnings() {
  local found
  found=$(grep -E '(^|: )warning: ' "$logs/$1.build" | sort -u)
  echo "-- compiler warnings: $(grep -c . <<<"$found")"
  [ -n "$found" ] && echo "$found"
  return 0
}

# show NAME TITLE: the build's output (its last line and its warnings when it built), then its
# tests' output.
show() {
  echo
  echo "== $2"
  if [ -f "$logs/$1.tests" ]; then
    tail -1 "$logs/$1.build"
    warnings "$1"
    echo "-- the walk-throughs:"
    cat "$logs/$1.walks"
    echo "-- the other tests:"
    cat "$logs/$1.tests"
  else
    cat "$logs/$1.build"
    [ -f "$logs/$1.walks" ] && cat "$logs/$1.walks"
  fi
}

suite optimised "$build" &
optimised=$!
suite sanitizer "$asan" &
sanitizer=$!

wait "$optimised"; optimised_passed=$?
show optimised "The optimised build"
wait "$sanitizer"; sanitizer_passed=$?
show sanitizer "The sanitizer build (ASan/UBSan)"

echo
echo "== Timeline"
sort -n "$logs/timeline"
echo
verdict() { [ "$1" -eq 0 ] && echo passed || echo FAILED; }
echo "make test: optimised build $(verdict $optimised_passed), sanitizer build $(verdict $sanitizer_passed)"
[ "$optimised_passed" -eq 0 ] && [ "$sanitizer_passed" -eq 0 ]
