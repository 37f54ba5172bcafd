#!/usr/bin/env bash
# Makes the benchmark's photos in bench/photos/ from a real photograph that Debian ships
# (a forest path from plasma-workspace-wallpapers), enlarged and with noise added so that
# they compress like camera files (about 3.3 bits a pixel as JPEG). Uses libvips, which
# streams, so 100-megapixel files take seconds and little memory. Files already made are kept.
set -euo pipefail
cd "$(dirname "$0")"
source_photo=/usr/share/wallpapers/Path/contents/images/2560x1600.jpg
need=()
[ -f "$source_photo" ] || need+=(plasma-workspace-wallpapers)
command -v vips >/dev/null || need+=(libvips-tools)
((${#need[@]} == 0)) || apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null
mkdir -p photos
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export VIPS_WARNING=0

# noisy WIDTH HEIGHT: leaves the enlarged, noisy photo in $work/photo.v
noisy() {
    local w=$1 h=$2
    vips resize "$source_photo" "$work/big.v" "$(awk -v a="$w" 'BEGIN {print a / 2560}')" \
        --vscale "$(awk -v a="$h" 'BEGIN {print a / 1600}')"
    vips gaussnoise "$work/noise.v" "$w" "$h" --sigma 6
    vips add "$work/big.v" "$work/noise.v" "$work/sum.v"
    vips cast "$work/sum.v" "$work/photo.v" uchar
    rm -f "$work/big.v" "$work/noise.v" "$work/sum.v"
}

make() { # make NAME WIDTH HEIGHT SAVER [options...]
    local name=$1 w=$2 h=$3 saver=$4
    shift 4
    [ -f "photos/$name" ] && return
    echo "making photos/$name (${w}x${h})" >&2
    noisy "$w" "$h"
    vips "$saver" "$work/photo.v" "photos/$name" --strip "$@"
}

# Chroma at half resolution (4:2:0), as cameras and phones save.
make jpeg-24mp.jpg 6000 4000 jpegsave --Q 92 --subsample-mode on
make jpeg-108mp.jpg 12000 9000 jpegsave --Q 92 --subsample-mode on
make jpeg-108mp-progressive.jpg 12000 9000 jpegsave --Q 92 --subsample-mode on --interlace
make png-100mp.png 12000 8334 pngsave --compression 6
make tiff-100mp.tif 12000 8334 tiffsave
ls -l photos >&2
