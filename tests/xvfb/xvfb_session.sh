#!/usr/bin/env bash
# Runs COMMAND... inside a new Xvfb server for a walk-through of the real programs.
# xvfb-run -a always starts counting at display 99, the number the walk-through before has just
# left, and under heavy load a server xvfb-run reported ready has been seen to refuse every client.
# So each session starts at a random number, and the command runs only once the display answers;
# a session whose display never answers is started again on another number.
# The server never resets (-noreset): it would when its last client leaves, and a walk-through
# that ends a program and starts it again could meet the display in the middle of its reset.
# Usage: xvfb_session.sh COMMAND [ARGS...]
set -uo pipefail
[ $# -gt 0 ] || { echo "usage: xvfb_session.sh COMMAND [ARGS...]" >&2; exit 2; }
readonly no_display=97
for attempt in 1 2 3; do
  xvfb-run -a -n $((100 + RANDOM % 9000)) -s "-screen 0 1280x900x24 -noreset" \
    bash -c 'for _ in 1 2 3 4 5 6 7 8 9 10; do
               xdotool getdisplaygeometry >/dev/null 2>&1 && exec "$@"
               sleep 0.5
             done
             exit '"$no_display" xvfb-session "$@"
  status=$?
  [ "$status" -eq "$no_display" ] || exit "$status"
  echo "xvfb session: the display did not answer (attempt $attempt); starting another server" >&2
done
exit 1
