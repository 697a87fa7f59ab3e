#!/usr/bin/env bash
# Starts Parcelon from a build folder. It needs a desktop session; without one it says so.
set -euo pipefail
build=${1:-build}
# The build folder is ours; what follows it, if anything, is the program's own command line.
[ $# -gt 0 ] && shift
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "make run: Parcelon needs a desktop session (DISPLAY or WAYLAND_DISPLAY is not set)" >&2
  exit 1
fi
exec "$build/explorer/parcelon" "$@"
