#!/usr/bin/env bash
# Runs every test binary of a build whole, as one process (offscreen Qt), twice in a row, each
# run with a fresh $TMPDIR that must be empty afterwards. CTest runs each case alone; this finds
# the cases that change the process for the ones after them (the environment, the current
# folder, a mount namespace) and the ones that leave files behind.
# Usage: tests/run_binaries_whole.sh BUILD_FOLDER [BINARY_NAME...]   (default: every *_tests)
set -uo pipefail
build=$(cd "${1:?usage: run_binaries_whole.sh BUILD_FOLDER [BINARY_NAME...]}" && pwd)
shift
if [ $# -gt 0 ]; then
  names=("$@")
else
  mapfile -t names < <(find "$build" -type f -perm -u+x -name '*_tests' -printf '%f\n' | sort)
fi

failed=()
for name in "${names[@]}"; do
  binary=$(find "$build" -type f -perm -u+x -name "$name" | head -1)
  [ -n "$binary" ] || { echo "$name: not built" >&2; failed+=("$name"); continue; }
  for run in 1 2; do
    tmp=$(mktemp -d)
    log=$(mktemp)
    start=$SECONDS
    # From the binary's folder, as CTest runs it.
    (cd "$(dirname "$binary")" && TMPDIR=$tmp QT_QPA_PLATFORM=offscreen "$binary" >"$log" 2>&1)
    status=$?
    left=$(find "$tmp" -mindepth 1 -maxdepth 1 -printf '%f ' 2>/dev/null)
    if [ "$status" -ne 0 ]; then
      echo "$name (run $run): exit status $status; failed:" >&2
      grep -E '^\[  FAILED  \]' "$log" | sort -u >&2
      tail -5 "$log" >&2
      failed+=("$name")
    elif [ -n "$left" ]; then
      echo "$name (run $run): left in \$TMPDIR: $left" >&2
      failed+=("$name")
    else
      echo "$name (run $run): passed in $((SECONDS - start)) s"
    fi
    chmod -R u+rwx "$tmp" 2>/dev/null
    rm -rf "$tmp" "$log"
  done
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "not sound when run whole: $(printf '%s\n' "${failed[@]}" | sort -u | tr '\n' ' ')" >&2
  exit 1
fi
echo "every binary passed whole, twice, and left nothing behind"
