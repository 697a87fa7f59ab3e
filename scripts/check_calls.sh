#!/usr/bin/env bash
# Checks that the engine's calls point the way its includes do: no object refers to a symbol
# that only a unit of its own layer or of a layer above defines. An include gate cannot see a
# function declared low and defined high; the objects show it as an undefined symbol.
# Usage: check_calls.sh OBJECT_ROOT OBJECT_LIST...
#   OBJECT_ROOT: the folder whose tree of objects mirrors engine/ ("core/components.cpp.o");
#   OBJECT_LIST: files naming one object of the engine per line.
# Layers and units as in engine_layers.awk, which check_includes.sh shares: base (engine/*)
# < core, match < codec < formats/X < detect < lister, sfx < the format table. A symbol
# that some unit below, or the object's own unit, defines is fine (inline functions and
# templates are defined wherever they are used); symbols the engine does not define (the
# standard library) are not its business.
# Prints every wrong reference, demangled, and exits 1 when there is one.
set -u -o pipefail
root=${1:?usage: check_calls.sh OBJECT_ROOT OBJECT_LIST...}
shift
(($#)) || { echo "no object lists"; exit 2; }
root=$(cd "$root" && pwd) || exit 2
layers=$(dirname "${BASH_SOURCE[0]}")/engine_layers.awk
[[ -r $layers ]] || { echo "cannot read $layers"; exit 2; }

objects=()
for list in "$@"; do
  [[ -r $list ]] || { echo "cannot read $list"; exit 2; }
  while IFS= read -r o; do
    [[ -z $o ]] && continue
    [[ -f $o ]] || { echo "missing object $o"; exit 2; }
    [[ $o == "$root"/* ]] || { echo "object $o is not below $root"; exit 2; }
    objects+=("$o")
  done <"$list"
done
((${#objects[@]})) || { echo "no objects listed"; exit 2; }

# Every global symbol each object defines or refers to: "OBJECT: NAME TYPE ...".
symbols=$(nm -A -P -g "${objects[@]}") || { echo "nm failed"; exit 2; }

wrong=$(awk -v root="$root/" "$(<"$layers")"'
  {
    obj = $1; sub(/:$/, "", obj)
    while (gsub(/\/\.\//, "/", obj)) {}  # CMake lists "engine.dir/./crc.cpp.o"
    name = $2; type = $3
    if (!(obj in ou)) { unit(substr(obj, length(root) + 1)); ou[obj] = U; orank[obj] = R; objs[++nobj] = obj }
    if (type == "U" || type == "w" || type == "v") { refs[++nref] = obj SUBSEP name; next }
    u = ou[obj]
    if (index(" " defs[name] " ", " " u " ") == 0) defs[name] = defs[name] " " u
    if (!(name in low) || orank[obj] < low[name]) low[name] = orank[obj]
  }
  END {
    for (i = 1; i <= nobj; i++)
      if (orank[objs[i]] == 9) print substr(objs[i], length(root) + 1) "\t-\tengine folder " ou[objs[i]] " has no layer"
    for (i = 1; i <= nref; i++) {
      split(refs[i], r, SUBSEP); obj = r[1]; name = r[2]
      if (!(name in defs) || orank[obj] == 9) continue
      if (index(" " defs[name] " ", " " ou[obj] " ") || low[name] < orank[obj]) continue
      where = defs[name]; sub(/^ /, "", where)
      print substr(obj, length(root) + 1) "\t" name "\t" ou[obj] " may not call " where
    }
  }' <<<"$symbols")

[[ -z $wrong ]] && exit 0
while IFS=$'\t' read -r obj name why; do
  [[ $name == - ]] && { echo "$obj: $why"; continue; }
  echo "$obj: refers to $(c++filt -- "$name") ($why)"
done <<<"$wrong"
exit 1
