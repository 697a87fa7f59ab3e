#!/usr/bin/env bash
# Draws the fallback toolbar icons used when the desktop has no icon theme. Run once by hand;
# the PNGs are kept in the repository.
set -euo pipefail
cd "$(dirname "$0")"
font=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
icon() {  # name background glyph
  convert -size 44x44 xc:none -fill "$2" -stroke '#33333380' -strokewidth 2 \
    -draw "roundrectangle 3,3 40,40 8,8" -fill white -stroke none -font "$font" -pointsize 24 \
    -gravity center -annotate +0+1 "$3" -resize 22x22 "$1.png"
}
icon document-open '#d8a32a' '▶'
icon document-new '#4a8f3c' '+'
icon window-close '#b33a3a' '×'
icon bookmarks '#c9a000' '★'
icon bookmark-remove '#8c6d00' '☆'
icon document-open-recent '#5a6fa8' '↺'
icon folder-download '#2f7fbf' '↓'
icon folder-upload '#2f9f8f' '↑'
icon view-list-details '#6a6a6a' '≡'
icon system-search '#3d6fb0' '?'
icon starred '#c06a20' '♥'
icon internet-web-browser '#2c7fb8' '@'
icon help-hint '#e0b020' '!'
icon help-contents '#3a70c0' '?'
icon folder-new '#d8a32a' '+'
icon edit-select-all '#6a6a6a' '■'
icon text-x-generic '#707070' 'T'
icon archive-insert '#4a8f3c' 'Z'
icon edit-cut '#a04040' '✂'
icon edit-copy '#4060a0' 'C'
icon edit-paste '#6a4a9a' 'P'
icon edit-delete '#b33a3a' '−'
icon document-properties '#606060' 'i'
icon document-encrypt '#2f7f5f' 'E'
icon document-decrypt '#7f5f2f' 'D'
icon view-filter '#4f6f8f' 'Y'
icon view-hidden '#8a8a8a' '◧'
icon go-previous '#3a70c0' '◀'
icon go-next '#3a70c0' '▶'
icon go-up '#3a70c0' '▲'
icon list-add '#4a8f3c' '+'
icon archive-extract '#2f7fbf' '⇩'
icon list-remove '#b33a3a' '−'
icon document-edit '#a07a20' '✎'
icon view-refresh '#3a8f6a' '⟳'
icon system-software-update '#3a8f6a' 'U'
icon application-x-executable '#7a4a9a' 'S'
icon edit-undo '#7a4a9a' '↶'
icon parcelon '#d8a32a' 'P'
