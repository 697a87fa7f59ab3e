#!/bin/bash
# Soak: SIGTERM at a random moment during each of RUNS jobs of every format (an add over an
# existing archive, an update, a refresh), through jobprobe. After each run the folder must hold
# the old archive byte for byte (or, when the job ended before the signal, a new archive the
# peer tools accept) and nothing else, and the temporary folder must be empty. Prints the
# outcomes per format; exits 1 on any run that left something behind or damaged the archive.
#   [FORMATS="Zip Lha Bh"] signal_soak.sh JOBPROBE WORKDIR [RUNS]
set -u
JOBPROBE=$(realpath "$1")
W=$2
RUNS=${3:-100}
for tool in unzip lhasa sha256sum python3; do
  command -v $tool >/dev/null || { echo "missing peer tool: $tool"; exit 1; }
done
rm -rf "$W"
mkdir -p "$W"
W=$(cd "$W" && pwd)
export QT_QPA_PLATFORM=offscreen PARCELON_HOME=$W/home/windows PARCELON_CONFIG=$W/config HOME=$W/home
export XDG_DATA_HOME=$W/home/.local/share XDG_CONFIG_HOME=$W/home/.config TMPDIR=$W/tmp
mkdir -p "$PARCELON_HOME" "$PARCELON_CONFIG" "$TMPDIR" "$W/src"
python3 -c 'import random, sys; random.seed(7); sys.stdout.buffer.write(random.randbytes(6 << 20))' >"$W/src/big.bin"
for i in $(seq 40); do head -c $((i * 997)) /dev/urandom | base64 >"$W/src/t$i.txt"; done
echo small >"$W/small.txt"
sum() { sha256sum "$1" | cut -d' ' -f1; }
ext() { case $1 in Zip) echo zip ;; Lha) echo LZH ;; Bh) echo BH ;; esac; }
peer_ok() {  # FORMAT ARCHIVE: the peers (our own lister for BH) accept the archive
  case $1 in
    Zip) unzip -tq "$2" >/dev/null 2>&1 ;;
    Lha) lhasa t "$2" >/dev/null 2>&1 ;;
    Bh) "$ARCPROBE" test "$2" >/dev/null 2>&1 ;;
  esac
}
ARCPROBE=$(dirname "$JOBPROBE")/../arcprobe
[ -f "$ARCPROBE" ] || ARCPROBE=$ARCPROBE/arcprobe
[ -f "$ARCPROBE" ] && [ -x "$ARCPROBE" ] || { echo "no arcprobe beside jobprobe (it tests the BH archives)"; exit 1; }

bad=0
for format in ${FORMATS:-Zip Lha Bh}; do
  e=$(ext $format)
  D=$W/$format
  mkdir -p "$D"
  kept=0 replaced=0 failed=0
  # A measured job gives the range of the random moments.
  rm -f "$D/a.$e"
  "$JOBPROBE" add "$D/a.$e" --format $format "$W/small.txt" >/dev/null 2>&1
  s=$(date +%s%N)
  "$JOBPROBE" add "$D/m.$e" --format $format --recurse "$W/src" >/dev/null 2>&1
  span=$((($(date +%s%N) - s) / 1000000))
  rm -f "$D/m.$e"
  for run in $(seq "$RUNS"); do
    verbs=(add update refresh)
    verb=${verbs[$((run % 3))]}
    [ $verb = refresh ] && touch "$W/src/t$((run % 40 + 1)).txt"
    rm -f "$D/a.$e"
    "$JOBPROBE" add "$D/a.$e" --format $format "$W/small.txt" "$W/src/t1.txt" >/dev/null 2>&1
    before=$(sum "$D/a.$e")
    "$JOBPROBE" $verb "$D/a.$e" --format $format --recurse "$W/src" >/dev/null 2>"$D/log" &
    pid=$!
    delay=$((RANDOM % (span * 12 / 10 + 1)))
    sleep "$(printf '%d.%03d' $((delay / 1000)) $((delay % 1000)))"
    kill -TERM $pid 2>/dev/null
    wait $pid
    status=$?
    left=$(ls -A "$D" | grep -v -x -e "a.$e" -e log)
    if [ -n "$left" ] || [ -n "$(ls -A "$TMPDIR")" ]; then
      echo "$format run $run ($verb, ${delay} ms, exit $status): left behind: $left $(ls -A "$TMPDIR")"
      bad=$((bad + 1))
      rm -rf "${D:?}"/.parcelon-* "$D"/*.stage-* "$D"/*.\$\$\$ "$D"/BH* "${TMPDIR:?}"/*
      continue
    fi
    if [ "$(sum "$D/a.$e")" = "$before" ]; then
      kept=$((kept + 1))
    elif [ $status -eq 0 ] && peer_ok $format "$D/a.$e"; then
      replaced=$((replaced + 1))
    else
      whole=no
      peer_ok $format "$D/a.$e" && whole=yes
      echo "$format run $run ($verb, ${delay} ms, exit $status): the archive changed (whole: $whole)"
      cp "$D/a.$e" "$W/changed-$format-$run.$e"
      failed=$((failed + 1))
      bad=$((bad + 1))
    fi
  done
  echo "$format: $RUNS runs (job ~${span} ms): old archive kept $kept, job finished first $replaced, changed with a failure status $failed"
done
[ $bad -eq 0 ] && echo "soak: nothing left behind, no archive damaged" && exit 0
echo "soak: $bad bad run(s)"
exit 1
