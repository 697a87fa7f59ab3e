#!/usr/bin/env bash
# Runs the program from a build folder. Until the explorer window exists this probes a sample archive.
set -euo pipefail
build=${1:-build}
sample=$(mktemp -d)/sample.zip
(cd /usr/share/doc/cmake 2>/dev/null || cd /etc; zip -q -r "$sample" . -x '*' 2>/dev/null || true; zip -q "$sample" * 2>/dev/null || true)
"$build/tools/arcprobe" detect "$sample"
"$build/tools/arcprobe" list "$sample" || true
