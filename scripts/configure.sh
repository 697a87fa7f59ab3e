#!/usr/bin/env bash
# Configures one of the project's two builds in FOLDER: `optimised` (what `make run` starts and
# what ships) or `sanitizer` (AddressSanitizer and UndefinedBehaviorSanitizer over every library).
#   scripts/configure.sh optimised|sanitizer FOLDER
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
case "${1:-}" in
  optimised) flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo) ;;
  sanitizer) flags=(-DCMAKE_BUILD_TYPE=Debug -DPARCELON_SANITIZE=ON) ;;
  *) echo "usage: configure.sh optimised|sanitizer FOLDER" >&2; exit 2 ;;
esac
# A unity build: a target's sources compiled a few at a time as one unit, which parses the Qt and
# GoogleTest headers once per batch instead of once per file (a build of the whole tree in about
# 40 % less processor time). A folder configured without it builds file by file.
cmake -S "$here" -B "${2:?usage: configure.sh optimised|sanitizer FOLDER}" -G Ninja "${flags[@]}" \
  -DCMAKE_UNITY_BUILD=ON >/dev/null
