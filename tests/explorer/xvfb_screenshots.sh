#!/usr/bin/env bash
# Starts the real parcelon under Xvfb on a fresh home, answers the association question with
# Yes, and saves screenshots of each step for review in OUT. Fails when a window does not show.
set -euo pipefail
bin=$1
out=$2
mkdir -p "$out"
for tool in xvfb-run xdotool import; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (scripts/setup-deps.sh installs it)" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work/home PARCELON_HOME=$work/home/windows PARCELON_CONFIG=$work/config
export XDG_DATA_HOME=$work/home/.local/share XDG_CONFIG_HOME=$work/home/.config XDG_RUNTIME_DIR=$work/run
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM

xvfb-run -a -s "-screen 0 1024x768x24" bash -s "$bin" "$out" <<'SCRIPT'
set -euo pipefail
bin=$1
out=$2
"$bin" &
pid=$!
trap 'kill $pid 2>/dev/null || true' EXIT
shot() { sleep 0.5; import -window root "$out/$1.png"; echo "saved $out/$1.png"; }
find_window() { timeout 20 xdotool search --sync --onlyvisible --name "$1" | head -1; }

dlg=$(find_window '^Association$') || { echo "the association question did not show" >&2; exit 1; }
shot 1-association-question
xdotool windowfocus --sync "$dlg" key Return
main=$(find_window '^Parcelnav ?$') || { echo "the explorer window did not show" >&2; exit 1; }
shot 2-explorer-window
kill -0 $pid || { echo "parcelon ended" >&2; exit 1; }
SCRIPT
