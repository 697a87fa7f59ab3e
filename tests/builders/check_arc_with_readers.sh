#!/bin/bash
# Checks the test ARC encoders' output with independent ARC readers:
#   check_arc_with_readers.sh MAKE_TEST_ARC WORK_DIR
# No tool here writes methods 1, 3 (alone), 5, 6 or 7. nomarch must accept every entry of
# methods 1 to 6 (it has no method 7), lsar every entry of them all. Crunched entries are never
# empty (arc stores empty files; lsar refuses an empty crunched stream).
set -eu
tool=$1 work=$2
rm -rf "$work" && mkdir -p "$work" && cd "$work"

perl -e 'my $s = 3; for (1 .. 60000) { $s = ($s * 1103515245 + 12345) % 2147483648;
  print qw(alpha beta gamma delta run runs)[($s >> 16) % 6], ($s & 0x100 ? "\n" : " ") }' > text.txt
perl -e 'my $s = 5; my $b = ""; for (1 .. 4000) { $s = ($s * 1103515245 + 12345) % 2147483648;
  $b .= chr(($s >> 16) & 255) } print $b, "\0" x 900, "\x90" x 40, "ab" x 300' > mixed.bin
printf a > one.txt
: > empty.txt
files="text.txt mixed.bin one.txt empty.txt"

pack() {  # pack OUT.arc METHOD...
  local out=$1 args=()
  shift
  for m in "$@"; do for f in $files; do
    case $m:$f in [567]:empty.txt) continue ;; esac
    args+=("$m:$f")
  done; done
  "$tool" "$out" "${args[@]}"
}
pack upto6.arc 1 3 5 6
pack all.arc 1 3 5 6 7

status=0
for check in "nomarch -t upto6.arc" "lsar -t all.arc"; do
  command -v ${check%% *} >/dev/null || { echo "missing ${check%% *}"; status=1; continue; }
  out=$($check 2>&1) || { echo "refused: $check"; echo "$out"; status=1; }
done
[ $status = 0 ] && echo "independent readers accept the test ARC encoders' output"
exit $status
