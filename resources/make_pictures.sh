#!/usr/bin/env bash
# Draws the built-in picture (a pinned light-blue note) and the program icon. The PNG and ICO
# files are checked in; run this again only to change the drawing. Needs ImageMagick and
# fonts-liberation.
set -euo pipefail
cd "$(dirname "$0")"
convert -size 93x93 xc:none \
  -fill 'rgba(0,0,0,0.25)' -draw 'polygon 14,20 86,14 90,86 18,90' \
  -fill '#bfe3f7' -stroke '#6aa9d1' -strokewidth 1 -draw 'polygon 10,16 82,10 86,82 14,86' \
  -stroke none -fill '#9cc9e6' -draw 'polygon 70,84 86,82 84,68' \
  -font Liberation-Sans-Bold-Italic -pointsize 20 -fill black -stroke none \
  -annotate -4x-4+20+56 'Фото' \
  -fill '#1c3f9e' -draw 'circle 46,16 46,8' \
  -fill '#5d84e6' -draw 'circle 44,14 44,11' \
  -fill '#0e2a6e' -draw 'rectangle 45,24 47,30' \
  -depth 8 note.png
convert note.png -background white -alpha remove -alpha off -type TrueColor -depth 8 icon.png
convert icon.png -define icon:auto-resize=93 velmora.ico
