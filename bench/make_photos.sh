#!/usr/bin/env bash
# Makes the benchmark's photos in bench/photos/: every kind of file a person preparing prints has,
# at 24 to 277 megapixels. The picture is a real photograph that Debian ships (a forest path from
# plasma-workspace-wallpapers), enlarged and with noise added so that it compresses like a camera
# file (about 3.3 bits a pixel as JPEG). libvips streams, so each file takes seconds and little
# memory. Files already made are kept. compare_thumbnailers.sh checks the tools before calling this.
set -euo pipefail
cd "$(dirname "$0")"
source_photo=/usr/share/wallpapers/Path/contents/images/2560x1600.jpg
mkdir -p photos
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export VIPS_WARNING=0

# noisy WIDTH HEIGHT: leaves the enlarged, noisy 8-bit sRGB photo in $work/photo.v
noisy() {
    local w=$1 h=$2
    [ -f "$work/photo-${w}x$h.v" ] && { ln -sf "$work/photo-${w}x$h.v" "$work/photo.v"; return; }
    vips resize "$source_photo" "$work/big.v" "$(awk -v a="$w" 'BEGIN {print a / 2560}')" \
        --vscale "$(awk -v a="$h" 'BEGIN {print a / 1600}')"
    vips gaussnoise "$work/noise.v" "$w" "$h" --sigma 6
    vips add "$work/big.v" "$work/noise.v" "$work/sum.v"
    vips cast "$work/sum.v" "$work/photo-${w}x$h.v" uchar
    rm -f "$work/big.v" "$work/noise.v" "$work/sum.v"
    ln -sf "$work/photo-${w}x$h.v" "$work/photo.v"
}

# The same photo in other forms, each in $work/<form>.v
sixteen_bit() {
    vips linear "$work/photo.v" "$work/wide.v" 257 0
    vips cast "$work/wide.v" "$work/cast.v" ushort
    vips copy "$work/cast.v" "$work/sixteen-bit.v" --interpretation rgb16
    rm -f "$work/wide.v" "$work/cast.v"
}
cmyk() { vips colourspace "$work/photo.v" "$work/cmyk.v" cmyk; }
# Tagged forms, as print shops and raw developers save them: the pixels converted into the
# profile's space and the profile kept in the file (these are saved without --strip).
profiles=/usr/share/color/icc/ghostscript
cmyk_icc() { vips icc_transform "$work/photo.v" "$work/cmyk-icc.v" "$profiles/default_cmyk.icc" --input-profile "$profiles/srgb.icc"; }
adobe_rgb_16_icc() {
    vips icc_transform "$work/photo.v" "$work/adobe-rgb-16-icc.v" "$profiles/a98.icc" --input-profile "$profiles/srgb.icc" --depth 16
}
prophoto_16_icc() {
    vips icc_transform "$work/photo.v" "$work/prophoto-16-icc.v" "$profiles/rommrgb.icc" --input-profile "$profiles/srgb.icc" --depth 16
}
# Line art: the photo without its noise, cut to black and white, as a 1200 dpi scan looks.
line_art() {
    vips resize "$source_photo" "$work/big.v" "$(awk -v a="$1" 'BEGIN {print a / 2560}')" \
        --vscale "$(awk -v a="$2" 'BEGIN {print a / 1600}')"
    vips extract_band "$work/big.v" "$work/gray.v" 1
    vips relational_const "$work/gray.v" "$work/line-art.v" moreeq 110
    rm -f "$work/big.v" "$work/gray.v"
}

make() { # make NAME WIDTH HEIGHT FORM SAVER [options...]
    local name=$1 w=$2 h=$3 form=$4 saver=$5 strip=--strip
    shift 5
    [[ $form != *-icc ]] || strip=
    [ -f "photos/$name" ] && return
    echo "making photos/$name (${w}x${h})" >&2
    if [ "$form" = line-art ]; then
        line_art "$w" "$h"
    else
        noisy "$w" "$h"
        [ "$form" = photo ] || [ -f "$work/$form.v" ] || "${form//-/_}"
    fi
    if [ "$saver" = bmpsave ]; then # netpbm streams a 24-bit BMP out of a PPM
        vips ppmsave "$work/$form.v" "$work/bmp.ppm"
        ppmtobmp -bpp=24 "$work/bmp.ppm" >"photos/$name" 2>/dev/null
        rm -f "$work/bmp.ppm"
    else
        vips "$saver" "$work/$form.v" "photos/$name" $strip "$@"
    fi
}

# JPEG: chroma at half resolution (4:2:0), as cameras and phones save; 4:4:4 as editors may.
make jpeg-24mp.jpg 6000 4000 photo jpegsave --Q 92 --subsample-mode on
make jpeg-108mp.jpg 12000 9000 photo jpegsave --Q 92 --subsample-mode on
# Cameras write restart markers (an interval of one MCU row here), which lets a decoder share a photo out.
make jpeg-108mp-restarts.jpg 12000 9000 photo jpegsave --Q 92 --subsample-mode on --restart-interval 750
make jpeg-108mp-progressive.jpg 12000 9000 photo jpegsave --Q 92 --subsample-mode on --interlace
make jpeg-108mp-progressive-444.jpg 12000 9000 photo jpegsave --Q 92 --subsample-mode off --interlace
rm -f "$work"/photo-12000x9000.v
# PNG from raw developers and scanners.
make png-100mp.png 12000 8334 photo pngsave --compression 6
make png-100mp-16bit.png 12000 8334 sixteen-bit pngsave --compression 6 --bitdepth 16
make png-100mp-adam7.png 12000 8334 photo pngsave --compression 6 --interlace
make png-100mp-palette.png 12000 8334 photo pngsave --compression 6 --palette
make png-277mp-1bit.png 14000 19800 line-art pngsave --compression 9 --bitdepth 1
# Rows filtered as libpng chooses them for each row by default, as most programs save: the
# reader's unfiltering shows, and the data compresses less.
make png-100mp-filtered.png 12000 8334 photo pngsave --compression 6 --filter all
# Paeth's filter on every row, as libpng often chooses it for smoother photos than this one.
make png-100mp-paeth.png 12000 8334 photo pngsave --compression 6 --filter paeth
# TIFF as raw developers and print shops want it.
make tiff-100mp.tif 12000 8334 photo tiffsave
make tiff-100mp-16bit-lzw.tif 12000 8334 sixteen-bit tiffsave --compression lzw
make tiff-100mp-tiled-deflate.tif 12000 8334 photo tiffsave --compression deflate --tile
make tiff-100mp-jpeg.tif 12000 8334 photo tiffsave --compression jpeg --Q 92
rm -f "$work"/sixteen-bit.v
make tiff-108mp-cmyk-lzw.tif 12000 9000 cmyk tiffsave --compression lzw
# Colour-managed: a print shop's CMYK, Adobe RGB from a camera, ProPhoto from a raw developer.
make jpeg-24mp-cmyk-icc.jpg 6000 4000 cmyk-icc jpegsave --Q 92
make tiff-24mp-cmyk-icc-lzw.tif 6000 4000 cmyk-icc tiffsave --compression lzw
make tiff-100mp-16bit-adobergb.tif 12000 8334 adobe-rgb-16-icc tiffsave --compression lzw
make png-24mp-16bit-prophoto.png 6000 4000 prophoto-16-icc pngsave --compression 6 --bitdepth 16
make png-24mp-16bit-prophoto-filtered.png 6000 4000 prophoto-16-icc pngsave --compression 6 --bitdepth 16 --filter all
make png-24mp-16bit-prophoto-paeth.png 6000 4000 prophoto-16-icc pngsave --compression 6 --bitdepth 16 --filter paeth
# Line art as a fax-coded scan.
make tiff-277mp-1bit-g4.tif 14000 19800 line-art tiffsave --compression ccittfax4 --bitdepth 1
# What scanner software still writes.
make bmp-100mp.bmp 12000 8334 photo bmpsave
make ppm-100mp.ppm 12000 8334 photo ppmsave
ls -l photos >&2
