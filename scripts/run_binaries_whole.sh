#!/usr/bin/env bash
# Runs every GoogleTest binary of a build whole, twice in a row, each time with a temporary
# folder of its own, and fails when a run fails or leaves anything in that folder: a test that
# passes alone but not beside the others, or that changes what the next one reads, shows here.
#   scripts/run_binaries_whole.sh BUILD [JOBS]
# Run `ctest --test-dir BUILD -R '^make_fixtures$'` first: the fixture readers need the archives.
set -uo pipefail
build=$(cd "$1" && pwd) jobs=${2:-$(nproc)}
export QT_QPA_PLATFORM=offscreen
run_whole() {  # binary
  local binary=$1 name round tmp status=0
  name=$(basename "$binary")
  for round in 1 2; do
    tmp=$(mktemp -d "/tmp/whole-$name.XXXXXX")
    if ! (cd "$(dirname "$binary")" && TMPDIR=$tmp "$binary" >"$tmp.log" 2>&1); then
      echo "FAIL $name (run $round): $(grep -E '^\[  FAILED  \]' "$tmp.log" | head -5 | tr '\n' ' ')"
      status=1
    elif [ -n "$(ls -A "$tmp")" ]; then
      echo "LEFT $name (run $round): $(ls -A "$tmp" | head -5 | tr '\n' ' ')"
      status=1
    else
      echo "ok   $name (run $round): $(grep -E '^\[  PASSED  \]' "$tmp.log")"
    fi
    rm -rf "$tmp" "$tmp.log"
  done
  return $status
}
export -f run_whole
find "$build/tests" -type f -executable -name '*_tests' | sort |
  xargs -P "$jobs" -I{} bash -c 'run_whole "$1"' _ {}
