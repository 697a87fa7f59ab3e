#!/usr/bin/env bash
# The raw-path checker on a small tree: each conversion of a path to bytes that does not go
# through the raw-path functions is reported; marked text, comments and raw_path.cpp pass.
set -u
checker=${1:?usage: raw_paths_checker_test.sh CHECKER}
tmp=$(mktemp -d) || exit 1
trap 'rm -rf "$tmp"' EXIT
fail=0

# file|line|expected: bad or ok
cases=(
  "explorer/commands/encode.cpp|net.SetDecodedData(item.toStdString());|bad"
  "explorer/window/events.cpp|u.ArchiveName = Filename_->GetCaption().toStdString ();|bad"
  "operations/core/copy.cpp|const QByteArray p = QFile::encodeName(folder);|bad"
  "platform/core/ini.h|out.write(path.toUtf8());|bad"
  "viewer/viewer_window.cpp|ListArchive(name.toStdString());|bad"
  "explorer/commands/encode.cpp|net.SetDecodedData(platform::PathStdString(item));|ok"
  "operations/forms/pwd.cpp|job.Password = pwd->text().toStdString();  // not a path|ok"
  "platform/core/raw_path.cpp|return QFile::encodeName(path.toString());|ok"
  "platform/core/raw_path.h|  // (QFile::encodeName for paths without held bytes)|ok"
  "engine/core/names.cpp|name.toStdString();|ok"
)
for c in "${cases[@]}"; do
  IFS='|' read -r file line want <<<"$c"
  rm -rf "$tmp/tree" && mkdir -p "$tmp/tree/$(dirname "$file")" "$tmp/tree/platform"
  printf '%s\n' "$line" >"$tmp/tree/$file"
  out=$(bash "$checker" "$tmp/tree"); rc=$?
  if [[ $want == bad && ( $rc -ne 1 || $out != *"$file:1:"* ) ]]; then
    echo "FAIL: $file: $line was not reported (rc $rc)"; fail=1
  elif [[ $want == ok && ( $rc -ne 0 || -n $out ) ]]; then
    echo "FAIL: $file: $line was reported: $out"; fail=1
  fi
done
exit $fail
