# Timing helpers sourced by the scripted benchmarks (bash).
#   run NAME CMD...   one timed run of CMD (output discarded); a failing command stops the
#                     benchmark; the wall time is added to NAME's list
#   stats NAME        median, min and max of NAME's runs, in seconds
declare -A times
run() {
  local name=$1 s e
  shift
  s=$(date +%s.%N)
  "$@" >/dev/null 2>&1 || { echo "$name failed: $*" >&2; exit 1; }
  e=$(date +%s.%N)
  times[$name]+="$(echo "$s $e" | awk '{ print $2 - $1 }') "
}
stats() { echo "${times[$1]}" | tr ' ' '\n' | grep . | sort -g | awk '{ v[NR] = $1 } END { m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; printf "%.3f %.3f %.3f", m, v[1], v[NR] }'; }
