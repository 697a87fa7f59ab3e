#!/usr/bin/env bash
# Draws the bundled icons used when the desktop has no icon theme (and Qt's own standard pictures
# have nothing that fits): simple pictograms drawn at 64 pixels and scaled to 22 and 44 (@2x).
# Run once by hand; the PNGs are kept in the repository.
set -euo pipefail
cd "$(dirname "$0")"
out() {  # name, then the drawing arguments for a 64x64 canvas
  local name=$1
  shift
  local args=("${@//HASH/#}")
  convert -size 64x64 xc:none "${args[@]}" -filter Lanczos -resize 44x44 "$name@2x.png"
  convert -size 64x64 xc:none "${args[@]}" -filter Lanczos -resize 22x22 "$name.png"
}
page='-fill white -stroke #5a5a5a -strokewidth 3 -draw "polygon 14,6 40,6 52,18 52,58 14,58"'
lines='-stroke #8a8a8a -strokewidth 3 -draw "line 21,26 45,26" -draw "line 21,35 45,35" -draw "line 21,44 45,44"'
box='-fill #c9924a -stroke #6e4a1e -strokewidth 3 -draw "rectangle 8,22 56,58" -fill #e0b070 -draw "polygon 8,22 16,8 48,8 56,22" -stroke #6e4a1e -draw "line 32,8 32,22"'
folder='-fill #e8b84a -stroke #8a6414 -strokewidth 3 -draw "polygon 6,16 24,16 30,22 58,22 58,54 6,54"'
star() { echo "-fill $1 -stroke $2 -strokewidth 3 -draw \"polygon 32,5 39,24 59,24 43,36 49,56 32,44 15,56 21,36 5,24 25,24\""; }
arrow_down() { echo "-fill $1 -stroke none -draw \"polygon $(( $2 - 7 )),$3 $(( $2 + 7 )),$3 $(( $2 + 7 )),$(( $3 + 12 )) $(( $2 + 15 )),$(( $3 + 12 )) $2,$(( $3 + 26 )) $(( $2 - 15 )),$(( $3 + 12 )) $(( $2 - 7 )),$(( $3 + 12 ))\""; }
arrow_up() { echo "-fill $1 -stroke none -draw \"polygon $(( $2 - 7 )),$(( $3 + 26 )) $(( $2 + 7 )),$(( $3 + 26 )) $(( $2 + 7 )),$(( $3 + 14 )) $(( $2 + 15 )),$(( $3 + 14 )) $2,$3 $(( $2 - 15 )),$(( $3 + 14 )) $(( $2 - 7 )),$(( $3 + 14 ))\""; }
plus() { echo "-fill $1 -stroke none -draw \"rectangle $(( $2 - 4 )),$(( $3 - 14 )) $(( $2 + 4 )),$(( $3 + 14 ))\" -draw \"rectangle $(( $2 - 14 )),$(( $3 - 4 )) $(( $2 + 14 )),$(( $3 + 4 ))\""; }
lock() {  # colour, open?
  local shackle='-fill none -stroke #5a5a5a -strokewidth 6 -draw "arc 18,6 46,38 180,360"'
  [ "$2" = open ] && shackle='-fill none -stroke #5a5a5a -strokewidth 6 -draw "arc 30,2 58,34 180,360"'
  echo "$shackle -fill $1 -stroke #3a3a3a -strokewidth 3 -draw \"roundrectangle 12,28 52,58 5,5\" -fill #3a3a3a -stroke none -draw \"circle 32,42 32,47\""
}
# The drawings are written as shell words; colours travel as HASH so that eval keeps them.
d() { local words=$2; eval "out $1 ${words//#/HASH}"; }

d document-open-recent "-fill white -stroke #3a5f9a -strokewidth 5 -draw 'circle 32,32 32,6' -stroke #3a5f9a -strokewidth 5 -draw 'line 32,32 32,15' -draw 'line 32,32 45,38'"
d window-close "-fill #c43c3c -stroke #8a1f1f -strokewidth 2 -draw 'circle 32,32 32,5' -stroke white -strokewidth 7 -draw 'line 21,21 43,43' -draw 'line 43,21 21,43'"
d bookmarks "$(star '#f2c230' '#9a7400')"
d bookmark-remove "$(star '#e8e8e8' '#8a8a8a') -stroke #c43c3c -strokewidth 6 -draw 'line 40,44 58,44'"
d starred "-fill #e0506a -stroke none -draw 'circle 21,22 21,8' -draw 'circle 43,22 43,8' -draw 'polygon 8,28 56,28 32,56'"
d folder-download "$folder $(arrow_down '#2f6fbf' 32 24)"
d folder-upload "$folder $(arrow_up '#2f9f6f' 32 24)"
d internet-web-browser "-fill #6fa8dc -stroke #2c5f8a -strokewidth 3 -draw 'circle 32,32 32,5' -fill none -draw 'ellipse 32,32 12,27 0,360' -draw 'line 5,32 59,32' -draw 'line 32,5 32,59' -draw 'line 10,19 54,19' -draw 'line 10,45 54,45'"
d system-search "-fill #dcecfa -stroke #3a3a3a -strokewidth 6 -draw 'circle 26,26 26,8' -strokewidth 10 -draw 'line 39,39 56,56'"
d edit-select-all "-fill #cfe0f5 -stroke #2f6fbf -strokewidth 3 -draw 'rectangle 8,8 56,56' -fill #2f6fbf -stroke none -draw 'rectangle 18,18 46,46'"
d archive-insert "$box $(plus '#2e8b3c' 44 44)"
d archive-extract "$box $(arrow_down '#2f6fbf' 32 26)"
d edit-cut "-fill none -stroke #3a3a3a -strokewidth 5 -draw 'circle 18,48 18,40' -draw 'circle 46,48 46,40' -stroke #6a6a6a -strokewidth 5 -draw 'line 22,41 44,6' -draw 'line 42,41 20,6'"
d edit-copy "-fill white -stroke #5a5a5a -strokewidth 3 -draw 'rectangle 8,6 38,42' -draw 'rectangle 24,20 56,58' $lines"
d edit-paste "-fill #b07a3a -stroke #6e4a1e -strokewidth 3 -draw 'roundrectangle 10,10 54,60 5,5' -fill white -stroke #5a5a5a -draw 'rectangle 18,18 46,54' -fill #8a8a8a -stroke #3a3a3a -draw 'roundrectangle 22,5 42,15 3,3'"
d list-add "$(plus '#2e8b3c' 32 32) -draw 'rectangle 27,10 37,54' -draw 'rectangle 10,27 54,37'"
d list-remove "-fill #c43c3c -stroke none -draw 'rectangle 10,27 54,37'"
d document-edit "$page $lines -fill #f2c230 -stroke #6e4a1e -strokewidth 2 -draw 'polygon 50,10 58,18 30,46 20,50 24,40'"
d document-encrypt "$(lock '#f2c230' closed)"
d document-decrypt "$(lock '#9ac85a' open)"
d view-filter "-fill #6fa8dc -stroke #2c5f8a -strokewidth 3 -draw 'polygon 6,8 58,8 38,32 38,54 26,60 26,32'"
d view-hidden "-fill white -stroke #3a3a3a -strokewidth 4 -draw 'ellipse 32,32 27,16 0,360' -fill #3a6fa8 -stroke none -draw 'circle 32,32 32,42' -stroke #c43c3c -strokewidth 5 -draw 'line 10,54 54,10'"
d help-hint "-fill #ffe066 -stroke #9a7400 -strokewidth 3 -draw 'circle 32,26 32,6' -fill #8a8a8a -stroke #5a5a5a -draw 'rectangle 24,44 40,58'"
d application-x-executable "-fill #e8e8e8 -stroke #3a3a3a -strokewidth 3 -draw 'rectangle 6,10 58,54' -fill #3a6fa8 -draw 'rectangle 6,10 58,20' -stroke #2e8b3c -strokewidth 5 -draw 'polyline 16,30 26,37 16,44' -draw 'line 30,45 44,45'"
d edit-undo "-fill none -stroke #2f6fbf -strokewidth 7 -draw 'arc 14,18 56,54 180,90' -fill #2f6fbf -stroke none -draw 'polygon 4,30 24,30 14,14'"
d system-software-update "-fill none -stroke #2e8b3c -strokewidth 7 -draw 'arc 10,10 54,54 200,340' -draw 'arc 10,10 54,54 20,160' -fill #2e8b3c -stroke none -draw 'polygon 58,22 50,38 42,24' -draw 'polygon 6,42 14,26 22,40'"
d parcelon "$box -fill #f5e6c8 -stroke none -draw 'rectangle 28,22 36,58'"
d document-print "-fill white -stroke #5a5a5a -strokewidth 3 -draw 'rectangle 18,6 46,24' -fill #b8b8b8 -stroke #4a4a4a -strokewidth 3 -draw 'roundrectangle 6,22 58,46 4,4' -fill white -stroke #5a5a5a -strokewidth 3 -draw 'rectangle 16,38 48,58' -stroke #8a8a8a -draw 'line 22,46 42,46' -draw 'line 22,52 42,52'"

# The program's icon at the icon theme's sizes, installed into hicolor with the desktop files.
out_sizes() {  # name, then the drawing arguments for a 64x64 canvas
  local name=$1 size
  shift
  local args=("${@//HASH/#}")
  for size in 16 24 32 48 64; do
    mkdir -p "hicolor/${size}x${size}"
    convert -size 64x64 xc:none "${args[@]}" -filter Lanczos -resize "${size}x${size}" "hicolor/${size}x${size}/$name.png"
  done
}
words="$box -fill #f5e6c8 -stroke none -draw 'rectangle 28,22 36,58'"
eval "out_sizes parcelon ${words//#/HASH}"
