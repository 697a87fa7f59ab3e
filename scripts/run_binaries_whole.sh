#!/usr/bin/env bash
# Runs every GoogleTest binary of a build whole, twice in a row, each time with a temporary
# folder of its own (tests/run_test_part.sh with a single part), and fails when a run fails or
# leaves anything in that folder: a test that passes alone but not beside the others, or that
# changes what the next one reads, shows here.
#   scripts/run_binaries_whole.sh BUILD [JOBS]
# Run `ctest --test-dir BUILD -R '^make_fixtures$'` first: the fixture readers need the archives.
set -uo pipefail
build=$(cd "$1" && pwd) jobs=${2:-$(nproc)}
export QT_QPA_PLATFORM=offscreen PART=$(cd "$(dirname "$0")/.." && pwd)/tests/run_test_part.sh
run_whole() {  # binary
  local binary=$1 name round log status=0
  name=$(basename "$binary")
  log=$(mktemp)
  for round in 1 2; do
    if ! (cd "$(dirname "$binary")" && bash "$PART" "$binary" 0 1 >"$log" 2>&1); then
      echo "FAIL $name (run $round): $(grep -E '^\[  FAILED  \]|^left in' "$log" | head -5 | tr '\n' ' ')"
      status=1
    else
      echo "ok   $name (run $round)"
    fi
  done
  rm -f "$log"
  return $status
}
export -f run_whole
find "$build/tests" -type f -executable -name '*_tests' | sort |
  xargs -P "$jobs" -I{} bash -c 'run_whole "$1"' _ {}
