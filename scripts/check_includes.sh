#!/usr/bin/env bash
# Checks that the include arrows point one way. Usage: check_includes.sh SOURCE_ROOT
#
# Between subsystems: engine and encoder use the standard library only (no Qt); platform knows
# nothing of operations; nothing includes explorer/ or viewer/ but themselves. (That the core/
# folders of platform/ and operations/ stay on Qt Core is check_core_layers.sh's business.)
# Inside the engine, a file may include its own unit and the layers below it:
#   base (engine/*.h: types, CRC, messages) < core, match < codec < formats/X < detect
#   < lister, sfx < the format table (engine/format_table.*)
# Units of one layer never include each other: no format includes another format, the walkers
# include only the formats' record headers (never an extractor), sfx and lister stay apart.
# Prints every wrong arrow and exits 1 when there is one.
set -u
root=${1:?usage: check_includes.sh SOURCE_ROOT}
layers=$(dirname "${BASH_SOURCE[0]}")/engine_layers.awk
[[ -r $layers ]] || { echo "cannot read $layers"; exit 2; }
cd "$root" || exit 2
dirs=()
for d in engine encoder platform operations explorer viewer tools; do [[ -d $d ]] && dirs+=("$d"); done
((${#dirs[@]})) || { echo "no sources under $root"; exit 2; }

find "${dirs[@]}" \( -name '*.cpp' -o -name '*.h' \) -print0 |
  xargs -0 grep -HE '^[[:space:]]*#[[:space:]]*include' |
  awk "$(<"$layers")"'
    BEGIN {
      # The subsystems a subsystem may include (besides itself).
      allowed["engine"] = ""
      allowed["encoder"] = " engine "
      allowed["platform"] = " engine "
      allowed["operations"] = " engine encoder platform resources "
      allowed["explorer"] = " engine encoder platform operations resources "
      allowed["viewer"] = " engine encoder platform operations resources "
      allowed["tools"] = " engine encoder platform operations "
      allowed["resources"] = ""
      bad = 0
    }
    function wrong(f, inc, why) { print f ": includes " inc " (" why ")"; bad = 1 }
    {
      colon = index($0, ":")
      f = substr($0, 1, colon - 1)
      line = substr($0, colon + 1)
      split(f, fp, "/"); fs = fp[1]
      if (line ~ /<Q/) {
        if (fs == "engine" || fs == "encoder") wrong(f, line, fs " uses the standard library only")
        next
      }
      if (line !~ /"/) next
      inc = line; sub(/^[^"]*"/, "", inc); sub(/".*$/, "", inc)
      split(inc, ip, "/"); is = ip[1]
      if (!(is in allowed) || inc !~ /\//) next
      if (is != fs && index(allowed[fs], " " is " ") == 0) { wrong(f, inc, fs " may not include " is); next }
      if (fs != "engine" || is != "engine") next
      unit(substr(f, length("engine/") + 1)); fu = U; fr = R
      unit(substr(inc, length("engine/") + 1)); iu = U; ir = R
      if (fr == 9) { wrong(f, inc, "engine folder " fu " has no layer"); next }
      if (fu == iu) next
      if (ir >= fr) wrong(f, inc, fu " may not include " iu)
      else if (fu == "lister" && iu ~ /^formats\// && inc ~ /\/un[a-z]*\.h$/) wrong(f, inc, "walkers read the records, not the extractors")
    }
    END { exit bad }'
