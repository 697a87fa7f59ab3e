#!/usr/bin/env bash
# `make run` starts the program with no arguments: the build folder it names is the script's,
# not the program's. Extra words after the folder reach the program as they are.
# Usage: make_run_test.sh RUN_SCRIPT
set -euo pipefail
run=${1:?usage: make_run_test.sh RUN_SCRIPT}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/build/explorer"
# A stand-in program that records its arguments, one per line.
cat >"$work/build/explorer/parcelon" <<STUB
#!/usr/bin/env bash
printf '%s\n' "\$#" "\$@" >"$work/args"
STUB
chmod +x "$work/build/explorer/parcelon"
fail() { echo "make run: $*" >&2; exit 1; }

DISPLAY=:99 bash "$run" "$work/build"
[ "$(cat "$work/args")" = "0" ] || fail "the program got arguments: $(tr '\n' ' ' <"$work/args")"

DISPLAY=:99 bash "$run" "$work/build" "my archive.zip" second
[ "$(cat "$work/args")" = "$(printf '2\nmy archive.zip\nsecond')" ] || fail "extra words changed: $(tr '\n' ' ' <"$work/args")"

# Without a display it says so and starts nothing.
rm -f "$work/args"
if env -u DISPLAY -u WAYLAND_DISPLAY bash "$run" "$work/build" 2>/dev/null; then fail "started without a display"; fi
[ ! -e "$work/args" ] || fail "the program ran without a display"
echo "make run: starts the program with no arguments"
