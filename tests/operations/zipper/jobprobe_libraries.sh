#!/usr/bin/env bash
# jobprobe needs Qt Core only: none of Qt's window, network or bus libraries is loaded, and the
# driver still runs (its usage line on a bad call).
set -u
probe=${1:?usage: jobprobe_libraries.sh JOBPROBE}
libs=$(ldd "$probe") || { echo "ldd failed on $probe"; exit 1; }
grep -q 'libQt6Core\.so' <<<"$libs" || { echo "libQt6Core not linked?"; echo "$libs"; exit 1; }
if extra=$(grep -E 'libQt6(Gui|Widgets|Network|DBus|XcbQpa|OpenGL)\.so|libxcb\.so|libX11\.so|libGL' <<<"$libs"); then
  echo "jobprobe loads window-system libraries:"; echo "$extra"; exit 1
fi
out=$("$probe" 2>&1); rc=$?
[[ $rc -eq 2 && $out == *"usage: jobprobe"* ]] || { echo "jobprobe without arguments: rc $rc: $out"; exit 1; }
echo "ok"
