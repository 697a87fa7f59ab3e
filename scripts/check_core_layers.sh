#!/usr/bin/env bash
# Checks that the core libraries (the folders platform/core/ and operations/core/) stay on Qt
# Core: none of their files includes a Qt header from outside QtCore (Gui, Widgets, Network,
# DBus ...) or one of our headers that is not itself in a core library (platform/desktop/,
# operations/forms/, explorer/, viewer/).
# Usage: check_core_layers.sh SOURCE_ROOT QT_INCLUDE_DIRS SOURCES_LIST...
#   QT_INCLUDE_DIRS: Qt Core's include folders joined with ":" (the one named QtCore is used);
#   SOURCES_LIST: files naming one source or header of a core library per line.
# Prints every wrong include and exits 1 when there is one.
set -u
root=${1:?usage: check_core_layers.sh SOURCE_ROOT QT_INCLUDE_DIRS SOURCES_LIST...}
qtdirs=${2:?missing Qt include folders}
shift 2
(($#)) || { echo "no source lists"; exit 2; }
root=$(cd "$root" && pwd) || exit 2
qtcore=
IFS=: read -ra dirs <<<"$qtdirs"
for d in "${dirs[@]}"; do [[ $(basename "$d") == QtCore && -d $d ]] && qtcore=$d; done
[[ -n $qtcore ]] || { echo "no QtCore include folder in $qtdirs"; exit 2; }

declare -A core=()
files=()
for list in "$@"; do
  [[ -r $list ]] || { echo "cannot read $list"; exit 2; }
  while IFS= read -r f; do
    [[ -z $f ]] && continue
    rel=${f#"$root"/}
    core[$rel]=1
    files+=("$rel")
  done <"$list"
done

bad=0
for rel in "${files[@]}"; do
  [[ -f $root/$rel ]] || continue
  while IFS= read -r line; do
    if [[ $line =~ \#[[:space:]]*include[[:space:]]*\<([^\>]+)\> ]]; then
      h=${BASH_REMATCH[1]}
      if [[ $h == Qt*/* ]]; then
        [[ $h == QtCore/* ]] && continue
      elif [[ $h == Q* || ( $h == q*.h && $h != */* ) ]]; then
        [[ -e $qtcore/$h ]] && continue
      else
        continue
      fi
      echo "$rel: includes <$h> (not Qt Core)"; bad=1
    elif [[ $line =~ \#[[:space:]]*include[[:space:]]*\"((operations|platform|explorer|viewer)/[^\"]+)\" ]]; then
      h=${BASH_REMATCH[1]}
      [[ $h == platform/ziplib/* || -n ${core[$h]:-} ]] && continue
      echo "$rel: includes \"$h\" (not in a core library)"; bad=1
    fi
  done <"$root/$rel"
done
exit $bad
