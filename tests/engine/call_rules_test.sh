#!/usr/bin/env bash
# The call checker on small planted objects: each reference that points up or across a layer is
# reported and fails the check, the references that point down pass. Then one call from core
# into detection planted among the engine's real objects fails it too.
set -u
usage="usage: call_rules_test.sh CHECKER CXX SOURCE_ROOT OBJECT_ROOT OBJECT_LIST"
checker=${1:?$usage}
cxx=${2:?$usage}
source_root=${3:?$usage}
object_root=${4:?$usage}
object_list=${5:?$usage}
tmp=$(mktemp -d) || exit 1
trap 'rm -rf "$tmp"' EXIT
fail=0

# Compiles C++ text into the object OUT.
compile() {  # out text
  mkdir -p "$(dirname "$1")"
  printf '%s\n' "$2" >"$tmp/src.cpp"
  "$cxx" -std=c++20 -I"$source_root" -c "$tmp/src.cpp" -o "$1" || { echo "FAIL: cannot compile for $1"; exit 1; }
}
# Compiles C++ text into an object at $tmp/tree/PATH.
object() { compile "$tmp/tree/$1" "$2"; }
# The same from an object compiled once per NAME: the cases plant the same few texts under many
# paths, and the path is not in the object.
planted() {  # path name text
  [[ -f $tmp/once/$2.o ]] || compile "$tmp/once/$2.o" "$3"
  mkdir -p "$tmp/tree/$(dirname "$1")"
  cp "$tmp/once/$2.o" "$tmp/tree/$1"
}

# What the referring object holds, by kind; each also calls the C library, which the engine
# does not define.
declare -A caller=(
  [call]='#include <cstdio>
namespace engine { void Planted(); }
void Caller() { std::puts("x"); engine::Planted(); }'
  [vtable]='#include <cstdio>
namespace engine { struct Planted { virtual ~Planted(); virtual void Run(); }; }
engine::Planted* Caller() { std::puts("x"); return new engine::Planted; }'
)
# What the defining object holds: the function, or the key function that brings the vtable.
declare -A callee=(
  [call]='namespace engine { void Planted() {} }'
  [vtable]='namespace engine { struct Planted { virtual ~Planted(); virtual void Run(); };
Planted::~Planted() {} void Planted::Run() {} }'
  [twice]='namespace engine { __attribute__((weak)) void Planted() {} }'
)
declare -A reported=([call]='engine::Planted()' [vtable]='vtable for engine::Planted' [twice]='engine::Planted()')

# referring object|defining object|kind|expected: bad or ok. "twice": the function is also
# defined, weak, in an object of the base layer.
cases=(
  "core/components.cpp.o|detect/component_detect.cpp.o|call|bad"
  "formats/bh/blak_hole.cpp.o|detect/detect.cpp.o|call|bad"
  "core/components.cpp.o|detect/detect.cpp.o|vtable|bad"
  "codec/inflate.cpp.o|formats/zip/zip_directory.cpp.o|call|bad"
  "formats/zip/unzip.cpp.o|formats/bh/bh_header.cpp.o|call|bad"
  "core/entry_sink.cpp.o|match/match.cpp.o|call|bad"
  "lister/walk_zip.cpp.o|sfx/unsfx.cpp.o|call|bad"
  "detect/detect.cpp.o|format_table.cpp.o|call|bad"
  "crc.cpp.o|core/entry_io.cpp.o|call|bad"
  "odd/thing.cpp.o|core/entry_io.cpp.o|call|bad"
  "detect/component_detect.cpp.o|core/components.cpp.o|call|ok"
  "core/components.cpp.o|core/detection_hook.cpp.o|call|ok"
  "formats/bh/blak_hole.cpp.o|core/components.cpp.o|vtable|ok"
  "lister/walk_zip.cpp.o|formats/zip/zip_directory.cpp.o|call|ok"
  "sfx/unsfx.cpp.o|detect/detect.cpp.o|call|ok"
  "format_table.cpp.o|formats/zip/unzip.cpp.o|call|ok"
  "core/entry_sink.cpp.o|crc.cpp.o|call|ok"
  "core/components.cpp.o|detect/detect.cpp.o|twice|ok"
  # A unity build's objects: one folder's sources each, the folder named in the group.
  "Unity/unity_core-1_cxx.cxx.o|Unity/unity_detect-1_cxx.cxx.o|call|bad"
  "Unity/unity_formats-zip-1_cxx.cxx.o|Unity/unity_formats-bh-2_cxx.cxx.o|call|bad"
  "Unity/unity_codec-3_cxx.cxx.o|format_table.cpp.o|call|bad"
  "Unity/unity_formats-lha-2_cxx.cxx.o|Unity/unity_codec-1_cxx.cxx.o|call|ok"
  "Unity/unity_lister-2_cxx.cxx.o|formats/zip/zip_directory.cpp.o|call|ok"
  "sfx/unsfx.cpp.o|Unity/unity_detect-1_cxx.cxx.o|call|ok"
)
for c in "${cases[@]}"; do
  IFS='|' read -r from to kind want <<<"$c"
  rm -rf "$tmp/tree"
  planted "$from" "caller-${kind/twice/call}" "${caller[${kind/twice/call}]}"
  planted "$to" "callee-$kind" "${callee[$kind]}"
  [[ $kind == twice ]] && planted arc_type.cpp.o callee-twice "${callee[twice]}"
  (cd "$tmp/tree" && find "$PWD" -name '*.o') >"$tmp/objects"
  out=$(bash "$checker" "$tmp/tree" "$tmp/objects"); rc=$?
  if [[ $want == bad && ( $rc -ne 1 || $out != *"$from: "* ) ]]; then
    echo "FAIL: $from -> $to ($kind) was not reported (rc $rc): $out"; fail=1
  elif [[ $want == bad && $from != odd/* && $out != *"${reported[$kind]}"* ]]; then
    echo "FAIL: $from -> $to ($kind) was reported without the symbol: $out"; fail=1
  elif [[ $want == ok && ( $rc -ne 0 || -n $out ) ]]; then
    echo "FAIL: $from -> $to ($kind) was reported (rc $rc): $out"; fail=1
  fi
done

# The engine's own objects, linked into a tree of their own, with a call from core into
# detection's entry point added.
object_root=$(cd "$object_root" && pwd) || exit 1
rm -rf "$tmp/tree" && mkdir "$tmp/tree"
: >"$tmp/objects"
while IFS= read -r o; do
  [[ -z $o ]] && continue
  rel=${o#"$object_root"/}
  mkdir -p "$tmp/tree/$(dirname "$rel")"
  ln -s "$o" "$tmp/tree/$rel"
  echo "$tmp/tree/$rel" >>"$tmp/objects"
done <"$object_list"
[[ -s $tmp/objects ]] || { echo "FAIL: no engine objects in $object_list"; exit 1; }
out=$(bash "$checker" "$tmp/tree" "$tmp/objects"); rc=$?
[[ $rc -eq 0 ]] || { echo "FAIL: the engine's own objects were reported (rc $rc): $out"; fail=1; }
object core/planted_call.cpp.o '#include "engine/detect/detect.h"
int PlantedCall() { return static_cast<int>(engine::DetectArchive("x").type); }'
echo "$tmp/tree/core/planted_call.cpp.o" >>"$tmp/objects"
out=$(bash "$checker" "$tmp/tree" "$tmp/objects"); rc=$?
if [[ $rc -ne 1 || $out != *"core/planted_call.cpp.o: refers to engine::DetectArchive("* ]]; then
  echo "FAIL: the call from core into detection was not reported (rc $rc): $out"; fail=1
fi
exit $fail
