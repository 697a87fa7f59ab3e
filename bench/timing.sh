# Timing helpers sourced by the scripted benchmarks (bash).
#   run NAME CMD...   one timed run of CMD (output discarded); a failing command stops the
#                     benchmark; the wall time is added to NAME's list
#   stats NAME        median, min and max of NAME's runs, in seconds
#   timed CMD...      one run of CMD (output discarded): prints its wall time in milliseconds; a
#                     failing command stops the benchmark
#   stats_ms MS...    median, min and max of the given milliseconds, in seconds
#   timed_rss FILE CMD...  as timed, followed by CMD's maximum resident size in KB (GNU time,
#                     which writes it to FILE)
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
timed() {
  local s e
  s=$(date +%s%N)
  if ! "$@" >/dev/null 2>&1; then
    echo "${0##*/}: failed: $*" >&2
    exit 1
  fi
  e=$(date +%s%N)
  echo $(((e - s) / 1000000))
}
stats_ms() {
  printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END {
    m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    printf "%.3f %.3f %.3f", m / 1000, v[1] / 1000, v[NR] / 1000 }'
}
timed_rss() {
  local file=$1 s e
  shift
  s=$(date +%s%N)
  if ! /usr/bin/time -f %M -o "$file" "$@" >/dev/null 2>&1; then
    echo "${0##*/}: failed: $*" >&2
    exit 1
  fi
  e=$(date +%s%N)
  echo "$(((e - s) / 1000000)) $(tail -n 1 "$file")"
}
