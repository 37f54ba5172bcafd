#!/usr/bin/env bash
# Is the box picture a faithful small copy of the photo? For each file, the picture our readers
# make (bench/box_picture) and vipsthumbnail's, forced to the same size, are held against one
# reference: the whole file decoded by another program, turned upright, converted to sRGB by its
# own profile (untagged CMYK through ghostscript's default_cmyk.icc; relative colorimetric, as
# ours), then averaged by pixel centres to that size. Up to 40 MP ImageMagick makes the reference
# (-filter box -resize, which is the same average); larger files are decoded by vips and averaged
# by bench/box_fidelity.py; a JPEG drawn 1:1 is held against `djpeg -dct int`. Prints a Markdown
# table: mean absolute difference and 99th percentile (0-255, colours on white), both tools.
#   bench/box_fidelity.sh [--ratio R] [--keep DIR] [--small] [FILES...]
# BOX_PICTURE=PATH: another build's bench/box_picture, to compare builds.
# Without FILES: every file in bench/photos (bench/make_photos.sh) and small files made here (line
# art in five forms, Adobe RGB, ProPhoto, profiled CMYK, palette GIF and XPM, small JPEGs, interlaced
# PNG photos, a BMP photo, an EXIF turn, transparency); --small: only those. --ratio: the screen's
# pixel ratio (2: a picture twice the box). --keep: the three pictures of each file kept in DIR.
# vipsthumbnail's CMYK figures are its own: it converts CMYK through its built-in profile.
# Needs: ImageMagick (convert), libvips-tools, libjpeg-turbo-progs (djpeg), netpbm (bmptopnm),
# ghostscript's profiles in /usr/share/color/icc/ghostscript, python3-numpy and python3-pil.
set -euo pipefail
cd "$(dirname "$0")/.."
ratio=1
keep=
small_only=no
while [[ ${1:-} == --* ]]; do
    case $1 in
    --ratio) ratio=$2; shift 2 ;;
    --keep) keep=$2; shift 2 ;;
    --small) small_only=yes; shift ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
    esac
done
tool=${BOX_PICTURE:-build/bench/box_picture}
[ -x "$tool" ] || cmake --build --preset dev --target box_picture >/dev/null
helper="/usr/bin/python3 $PWD/bench/box_fidelity.py"
icc=/usr/share/color/icc/ghostscript
export VIPS_WARNING=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
[ -z "$keep" ] || mkdir -p "$keep"

# The small files, in $work/gen: each shows one reader path at a size a person meets.
make_small() {
    local g=$work/gen src=/usr/share/wallpapers/Path/contents/images/2560x1600.jpg
    mkdir -p "$g"
    $helper lineart "$g/lineart-1bit.png"
    vips tiffsave "$g/lineart-1bit.png" "$g/lineart-1bit-g4.tif" --compression ccittfax4 --bitdepth 1
    vips pngsave "$g/lineart-1bit.png" "$g/lineart-1bit-adam7.png" --interlace --bitdepth 1
    /usr/bin/python3 -c "import sys; from PIL import Image; i = Image.open(sys.argv[1]); i.save(sys.argv[2]); i.save(sys.argv[3])" \
        "$g/lineart-1bit.png" "$g/lineart-1bit.bmp" "$g/lineart-1bit.pbm"
    vips resize "$src" "$work/photo.v" 1.40625 # 3600 x 2250
    vips icc_transform "$work/photo.v" "$work/a98.v" "$icc/a98.icc" --input-profile "$icc/srgb.icc"
    vips jpegsave "$work/a98.v" "$g/adobergb.jpg" --Q 92
    vips icc_transform "$work/photo.v" "$work/a98-16.v" "$icc/a98.icc" --input-profile "$icc/srgb.icc" --depth 16
    vips tiffsave "$work/a98-16.v" "$g/adobergb-16bit.tif" --compression lzw
    vips icc_transform "$work/photo.v" "$work/romm.v" "$icc/rommrgb.icc" --input-profile "$icc/srgb.icc" --depth 16
    vips pngsave "$work/romm.v" "$g/prophoto-16bit.png" --bitdepth 16
    vips icc_transform "$work/photo.v" "$work/cmyk.v" "$icc/default_cmyk.icc" --input-profile "$icc/srgb.icc"
    vips jpegsave "$work/cmyk.v" "$g/cmyk-icc.jpg" --Q 92
    vips tiffsave "$work/cmyk.v" "$g/cmyk-icc.tif" --compression lzw
    vips pngsave "$work/photo.v" "$work/photo.png"
    convert "$work/photo.png" -resize 2000x1250! -colors 256 "$g/palette.gif"
    convert "$work/photo.png" -resize 1000x625! -colors 200 "$g/palette.xpm"
    convert "$work/photo.png" -resize 120x90! -quality 90 -sampling-factor 2x2 "$g/small-120x90-420.jpg"
    convert "$work/photo.png" -resize 120x90! -quality 90 -sampling-factor 1x1 "$g/small-120x90-444.jpg"
    convert "$work/photo.png" -resize 200x125! -quality 92 -sampling-factor 2x2 "$g/near-200x125.jpg"
    convert "$work/photo.png" -resize 250x156! -quality 92 -sampling-factor 2x2 "$g/near-250x156.jpg"
    convert "$work/photo.png" -resize 300x188! -quality 92 -sampling-factor 2x2 "$g/near-300x188.jpg"
    convert "$work/photo.png" -resize 600x375! -quality 92 -sampling-factor 2x2 "$g/mid-600x375.jpg"
    convert "$work/photo.png" -resize 1000x625! -quality 92 -sampling-factor 2x2 "$g/mid-1000x625.jpg"
    local size
    for size in 400x250 600x375 2000x1250; do # interlaced photos a little and well over the box
        convert "$work/photo.png" -resize "$size!" "$work/plain.png"
        vips pngsave "$work/plain.png" "$g/adam7-$size.png" --interlace
    done
    convert "$work/photo.png" -resize 2000x1250! -type truecolor BMP3:"$g/photo-2000x1250.bmp"
    convert "$work/photo.png" -resize 2400x1500! "$work/turn.png"
    /usr/bin/python3 -c "import sys; from PIL import Image; e = Image.Exif(); e[274] = 6; Image.open(sys.argv[1]).save(sys.argv[2], quality=92, exif=e.tobytes())" \
        "$work/turn.png" "$g/turned-orientation6.jpg"
    convert "$work/photo.png" -resize 1600x1000! "$work/plain.png"
    $helper transparent "$work/plain.png" "$g/transparent-rgba.png"
    rm -f "$work"/*.v "$work"/*.png
}

has_profile() { vipsheader -f icc-profile-data "$1" >/dev/null 2>&1; }
# vipsheader names it "((VipsInterpretation) VIPS_INTERPRETATION_CMYK)"
is_cmyk() { [[ $(vipsheader -f interpretation "$1" 2>/dev/null) == *_CMYK* ]]; }

# reference FILE W H OUT: the file averaged to W x H in sRGB, by another decoder
reference() {
    local file=$1 w=$2 h=$3 out=$4 sw sh
    sw=$(vipsheader -f width "$file" 2>/dev/null) sh=$(vipsheader -f height "$file" 2>/dev/null)
    local -a profile=()
    if has_profile "$file"; then
        profile=(-profile "$icc/srgb.icc")
    elif is_cmyk "$file"; then
        profile=(-profile "$icc/default_cmyk.icc" -profile "$icc/srgb.icc")
    fi
    if [[ $file == *.jpg && $w == "$sw" && $h == "$sh" ]] && ((${#profile[@]} == 0)); then
        djpeg -dct int -outfile "$work/ref.ppm" "$file"
        convert "$work/ref.ppm" "$out"
    elif ((sw * sh <= 40000000 && sw <= 16000 && sh <= 16000)); then
        convert "$file[0]" -auto-orient -intent relative "${profile[@]}" -filter box -resize "${w}x${h}!" -depth 8 "$out"
    else
        vips_reference "$file" "$w" "$h" "$out"
    fi
}

# vips_reference FILE W H OUT: a huge file decoded and converted by vips, averaged by centres
vips_reference() {
    local file=$1 v=$work/full.v
    if [[ $file == *.[bB][mM][pP] ]]; then # vips reads BMP through ImageMagick and its limits
        bmptopnm "$file" >"$work/full.ppm" 2>/dev/null
        file=$work/full.ppm
    fi
    if has_profile "$file"; then
        vips icc_transform "$file" "$v" srgb --embedded --depth 8
    elif is_cmyk "$file"; then
        vips icc_transform "$file" "$v" "$icc/srgb.icc" --input-profile "$icc/default_cmyk.icc" --depth 8
    elif (($(vipsheader -f bands "$file") <= 2)); then
        vips colourspace "$file" "$v" b-w # gray stays one band; 16-bit becomes 8
    else
        vips colourspace "$file" "$v" srgb
    fi
    if [ "$(vipsheader -f orientation "$v" 2>/dev/null || echo 1)" != 1 ]; then
        vips autorot "$v" "$work/upright.v" && mv "$work/upright.v" "$v"
    fi
    $helper box "$v" "$2" "$3" "$4"
    rm -f "$v" "$work/full.ppm"
}

echo "| file | box (ratio $ratio) | ours MAE | ours p99 | vipsthumbnail MAE | vipsthumbnail p99 |"
echo "|---|---|---|---|---|---|"
one() {
    local file=$1 name size w h ours vt
    name=$(basename "$file")
    if ! size=$("$tool" "$file" "$work/ours.png" "$ratio" 2>"$work/err"); then
        echo "| $name | failed: $(head -c 200 "$work/err") | | | | |"
        return
    fi
    read -r w h <<<"$size"
    reference "$file" "$w" "$h" "$work/ref.png"
    # vipsthumbnail is asked for sRGB only where the file is tagged or CMYK: -e on an untagged RGB
    # file shifts its colours by up to 14 levels (vips 8.14).
    local -a colour=()
    if has_profile "$file"; then colour=(-e srgb -n relative)
    elif is_cmyk "$file"; then colour=(-i "$icc/default_cmyk.icc" -e srgb -n relative); fi
    vipsthumbnail "$file" -s "${w}x$h!" "${colour[@]}" -o "$work/vt.png" 2>/dev/null || : >"$work/vt.png"
    read -r ours_mae ours_p99 _ < <($helper compare "$work/ref.png" "$work/ours.png")
    read -r vt_mae vt_p99 _ < <($helper compare "$work/ref.png" "$work/vt.png" 2>/dev/null || echo "— —")
    echo "| $name | ${w}x$h | $ours_mae | $ours_p99 | $vt_mae | $vt_p99 |"
    if [ -n "$keep" ]; then
        cp "$work/ours.png" "$keep/$name.ours.png"
        cp "$work/ref.png" "$keep/$name.ref.png"
        cp "$work/vt.png" "$keep/$name.vt.png"
    fi
}

if (($# == 0)); then
    make_small
    if [ "$small_only" = yes ]; then set -- "$work"/gen/*; else set -- bench/photos/*.* "$work"/gen/*; fi
fi
for file in "$@"; do one "$file"; done
