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
cmake -S "$here" -B "${2:?usage: configure.sh optimised|sanitizer FOLDER}" -G Ninja "${flags[@]}" >/dev/null
