#!/usr/bin/env bash
# The core-layer checker on a small tree: each include from outside Qt Core or outside the core
# libraries is reported and fails the check; the includes that stay inside pass.
set -u
checker=${1:?usage: core_layers_test.sh CHECKER QT_INCLUDE_DIRS}
qtdirs=${2:?missing Qt include folders}
tmp=$(mktemp -d) || exit 1
trap 'rm -rf "$tmp"' EXIT
fail=0

# included header|expected: bad or ok
cases=(
  "<QWidget>|bad"
  "<QApplication>|bad"
  "<QtWidgets/QDialog>|bad"
  "<QIcon>|bad"
  "<qwidget.h>|bad"
  "\"operations/forms/status_form.h\"|bad"
  "\"explorer/window/explorer_window.h\"|bad"
  "<QString>|ok"
  "<QtCore/QObject>|ok"
  "<QAbstractItemModel>|ok"
  "<vector>|ok"
  "\"operations/core/zipper_host.h\"|ok"
  "\"engine/core/components.h\"|ok"
  "\"platform/ziplib/zip_library.h\"|ok"
)
for c in "${cases[@]}"; do
  IFS='|' read -r inc want <<<"$c"
  rm -rf "$tmp/tree" && mkdir -p "$tmp/tree/operations/core"
  echo "#include $inc" >"$tmp/tree/operations/core/zipper.cpp"
  : >"$tmp/tree/operations/core/zipper_host.h"
  printf '%s\n' "$tmp/tree/operations/core/zipper.cpp" "$tmp/tree/operations/core/zipper_host.h" >"$tmp/core.sources"
  out=$(bash "$checker" "$tmp/tree" "$qtdirs" "$tmp/core.sources"); rc=$?
  if [[ $want == bad && ( $rc -ne 1 || $out != *"operations/core/zipper.cpp"* ) ]]; then
    echo "FAIL: $inc was not reported (rc $rc)"; fail=1
  elif [[ $want == ok && ( $rc -ne 0 || -n $out ) ]]; then
    echo "FAIL: $inc was reported: $out"; fail=1
  fi
done
exit $fail
