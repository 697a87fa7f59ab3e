#!/usr/bin/env bash
# Runs the program from a build folder. Until the explorer window exists, this packs a sample
# archive with zip and shows what the engine makes of it.
set -euo pipefail
build=${1:-build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp /usr/share/common-licenses/GPL-3 /usr/share/common-licenses/Apache-2.0 "$work/"
(cd "$work" && zip -q -9 sample.zip GPL-3 Apache-2.0)
"$build/tools/arcprobe" detect "$work/sample.zip"
"$build/tools/arcprobe" list "$work/sample.zip"
"$build/tools/arcprobe" test "$work/sample.zip"
