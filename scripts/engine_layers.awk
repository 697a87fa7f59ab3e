# The engine's units and their layers, shared by the include and call gates:
#   base (engine/*.h, *.cpp) 0 < core, match 1 < codec 2 < formats/X 3 < detect 4
#   < lister, sfx 5 < the format table 6; a folder with no layer is 9.
# Sets U (unit) and R (layer rank) for a path below engine/ ("core/crc.h", "formats/zip/x.cpp.o",
# "Unity/unity_formats-zip-1_cxx.cxx.o").
function unit(p,   n, part, group) {
  # A unity build's object holds one folder's sources, named in its group: "formats-lha-2".
  if (p ~ /^Unity\/unity_.*_cxx\.cxx\.o$/) {
    group = p; sub(/^Unity\/unity_/, "", group); sub(/-[0-9]+_cxx\.cxx\.o$/, "", group)
    gsub(/-/, "/", group); p = group "/unity.cpp.o"
  }
  n = split(p, part, "/")
  if (n == 1) { U = (p ~ /^format_table\./) ? "table" : "base"; R = (U == "table") ? 6 : 0; return }
  U = part[1]
  if (U == "core" || U == "match") R = 1
  else if (U == "codec") R = 2
  else if (U == "formats") { U = "formats/" part[2]; R = 3 }
  else if (U == "detect") R = 4
  else if (U == "lister" || U == "sfx") R = 5
  else R = 9
}
