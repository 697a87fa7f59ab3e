#!/usr/bin/env bash
# The include checker on a small tree: each wrong arrow is reported and fails the check, the
# arrows that point the right way pass.
set -u
checker=${1:?usage: include_rules_test.sh CHECKER}
tmp=$(mktemp -d) || exit 1
trap 'rm -rf "$tmp"' EXIT
fail=0

# file|included header|expected: bad or ok
cases=(
  "engine/core/components.h|engine/detect/detect.h|bad"
  "engine/core/entry_sink.h|engine/codec/entry_io.h|bad"
  "engine/formats/bh/unbh.cpp|engine/formats/zip/zip_password.h|bad"
  "engine/sfx/convert.cpp|engine/lister/walker.h|bad"
  "engine/lister/walk_zip.cpp|engine/formats/zip/unzip.h|bad"
  "engine/detect/detect.cpp|engine/format_table.h|bad"
  "engine/odd/thing.cpp|engine/core/entry_io.h|bad"
  "platform/ziplib/zip.cpp|operations/core/zipper.h|bad"
  "operations/core/unzipper.cpp|explorer/window/explorer_window.h|bad"
  "encoder/net_code.cpp|<QString>|bad"
  "engine/codec/inflate.cpp|engine/core/entry_io.h|ok"
  "engine/formats/bh/unbh.cpp|engine/codec/zip_password.h|ok"
  "engine/lister/walk_zip.cpp|engine/formats/zip/zip_directory.h|ok"
  "engine/sfx/convert.cpp|engine/detect/detect.h|ok"
  "engine/format_table.cpp|engine/formats/zip/unzip.h|ok"
  "engine/core/entry_sink.cpp|engine/crc.h|ok"
  "explorer/window/views.cpp|operations/core/unzipper.h|ok"
  "encoder/streams/c_file_stream.h|engine/core/pending_file.h|ok"
)
for c in "${cases[@]}"; do
  IFS='|' read -r file inc want <<<"$c"
  rm -rf "$tmp/tree" && mkdir -p "$tmp/tree/$(dirname "$file")"
  if [[ $inc == '<'* ]]; then echo "#include $inc" >"$tmp/tree/$file"; else echo "#include \"$inc\"" >"$tmp/tree/$file"; fi
  out=$(bash "$checker" "$tmp/tree"); rc=$?
  if [[ $want == bad && ( $rc -ne 1 || $out != *"$file"* ) ]]; then
    echo "FAIL: $file -> $inc was not reported (rc $rc)"; fail=1
  elif [[ $want == ok && ( $rc -ne 0 || -n $out ) ]]; then
    echo "FAIL: $file -> $inc was reported: $out"; fail=1
  fi
done
exit $fail
