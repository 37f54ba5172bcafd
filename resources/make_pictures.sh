#!/usr/bin/env bash
# Draws the built-in picture (a pinned light-blue note) and the program icon. The PNG, ICO and
# SVG files are checked in; run this again only to change the drawing. Needs ImageMagick and
# fonts-liberation.
# The drawing is laid out on a 93-pixel square; each size is drawn with its coordinates scaled
# (never an enlarged copy), so note@2x.png (186 px) is sharp at a device pixel ratio of 2.
set -euo pipefail
cd "$(dirname "$0")"

# scale S "14,20 86,14" -> "28,40 172,28" for S=2: every number times S, rounded.
scale() {
  awk -v s="$1" -v t="$2" 'BEGIN {
    out = ""; rest = t
    while (match(rest, /-?[0-9.]+/)) {
      v = substr(rest, RSTART, RLENGTH) * s
      out = out substr(rest, 1, RSTART - 1) sprintf("%d", int(v + (v < 0 ? -0.5 : 0.5)))
      rest = substr(rest, RSTART + RLENGTH)
    }
    print out rest }'
}

# draw SIZE OUT: the transparent note at SIZE x SIZE pixels.
draw() {
  local s
  s=$(awk -v n="$1" 'BEGIN { print n / 93 }')
  convert -size "$1x$1" xc:none \
    -fill 'rgba(0,0,0,0.25)' -draw "polygon $(scale "$s" '14,20 86,14 90,86 18,90')" \
    -fill '#bfe3f7' -stroke '#6aa9d1' -strokewidth "$s" \
    -draw "polygon $(scale "$s" '10,16 82,10 86,82 14,86')" \
    -stroke none -fill '#9cc9e6' -draw "polygon $(scale "$s" '70,84 86,82 84,68')" \
    -font Liberation-Sans-Bold-Italic -pointsize "$(awk -v s="$s" 'BEGIN { print 20 * s }')" \
    -fill black -stroke none -annotate "-4x-4+$(scale "$s" '20+56' | tr -d '\n')" 'Фото' \
    -fill '#1c3f9e' -draw "circle $(scale "$s" '46,16 46,8')" \
    -fill '#5d84e6' -draw "circle $(scale "$s" '44,14 44,11')" \
    -fill '#0e2a6e' -draw "rectangle $(scale "$s" '45,24 47,30')" \
    -depth 8 "$2"
}

# opaque OUT: the note flattened on white, for the window's own icon.
opaque() {
  convert "$1" -background white -alpha remove -alpha off -type TrueColor -depth 8 "$2"
}

draw 93 note.png
draw 186 note@2x.png
opaque note.png icon.png
opaque note@2x.png icon@2x.png
convert icon.png -define icon:auto-resize=93 velmora.ico
# The menu icons (hicolor; velmora.svg is the same drawing by hand): the note on transparency,
# as desktop menus and docks draw icons over their own background.
mkdir -p icons
for n in 48 128 256; do
  draw "$n" "icons/velmora-$n.png"
done
