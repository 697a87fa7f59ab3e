#!/usr/bin/env bash
# Runs COMMAND... inside an Xvfb server of its own for a walk-through of the real programs.
# The server takes the first free display itself (-displayfd), under its own lock, so walk-throughs
# that run at once never share one; it writes the display's number only once it accepts clients,
# and the command starts then. The server never resets (-noreset): it would when its last client
# leaves, and a walk-through that ends a program and starts it again could meet the display in the
# middle of its reset. The command's status is the session's; the server ends with it.
# Usage: xvfb_session.sh COMMAND [ARGS...]
set -uo pipefail
[ $# -gt 0 ] || { echo "usage: xvfb_session.sh COMMAND [ARGS...]" >&2; exit 2; }
session=$(mktemp -d) || exit 1
server=
trap '[ -z "$server" ] || { kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; }; rm -rf "$session"' EXIT
mkfifo "$session/ready" || exit 1
Xvfb -displayfd 3 -screen 0 1280x900x24 -noreset -nolisten tcp 3>"$session/ready" 2>"$session/xvfb.log" &
server=$!
# The read ends at the server's number, or empty when the server ended without one.
number=
read -r -t 60 number <"$session/ready" || true
if [ -z "$number" ] || ! DISPLAY=:$number xdotool getdisplaygeometry >/dev/null 2>&1; then
  echo "xvfb session: the server gave no display that answers; its log:" >&2
  cat "$session/xvfb.log" >&2
  exit 1
fi
DISPLAY=:$number "$@"
