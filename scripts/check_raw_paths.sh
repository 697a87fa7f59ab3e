#!/usr/bin/env bash
# Checks that paths cross to the system by their bytes. A path in the program's text form may
# hold bytes that are not UTF-8 (platform/core/raw_path.h); toStdString(), toUtf8() and
# QFile::encodeName write each such byte as "?" or a replacement character, so a command would
# act on another file or on none. Paths go through platform::PathBytes / PathStdString.
# Every one of those three calls in the program's Qt folders (explorer, operations, platform,
# viewer) is reported, except in raw_path.cpp, which does the conversion, and on a line that
# says what it converts is no path with the comment "// not a path".
# Usage: check_raw_paths.sh SOURCE_ROOT
# Prints every such line and exits 1 when there is one.
set -u
root=${1:?usage: check_raw_paths.sh SOURCE_ROOT}
cd "$root" || exit 2
dirs=()
for d in explorer operations platform viewer; do [[ -d $d ]] && dirs+=("$d"); done
((${#dirs[@]})) || { echo "no sources under $root"; exit 2; }

found=$(find "${dirs[@]}" \( -name '*.cpp' -o -name '*.h' \) ! -path platform/core/raw_path.cpp -print0 |
  xargs -0 grep -HnE '(\.|->)(toStdString|toUtf8)[[:space:]]*\(|QFile::encodeName[[:space:]]*\(' |
  grep -vE '^[^:]+:[0-9]+:[[:space:]]*//' |
  grep -v '// not a path')
[[ -z $found ]] && exit 0
echo "Paths must reach the system through platform::PathBytes/PathStdString (or mark the line // not a path):"
echo "$found"
exit 1
