#!/usr/bin/env bash
# Makes the benchmark's photos in bench/photos/ from a real photograph that Debian ships
# (a forest path from plasma-workspace-wallpapers), enlarged and with noise added so that
# they compress like camera files. Takes a few minutes; files already made are kept.
set -euo pipefail
cd "$(dirname "$0")"
source_photo=/usr/share/wallpapers/Path/contents/images/2560x1600.jpg
if [ ! -f "$source_photo" ]; then
    apt-get install -y -qq --no-install-recommends plasma-workspace-wallpapers imagemagick >/dev/null
fi
mkdir -p photos
export MAGICK_AREA_LIMIT=4GiB MAGICK_MEMORY_LIMIT=8GiB

make() { # make NAME WIDTHxHEIGHT [convert options...]
    local name=$1 size=$2
    shift 2
    [ -f "photos/$name" ] && return
    echo "making photos/$name ($size)" >&2
    convert "$source_photo" -resize "$size!" -attenuate 0.6 +noise Gaussian "$@" "photos/$name.tmp" \
        && mv "photos/$name.tmp" "photos/$name"
}

make jpeg-24mp.jpg 6000x4000 -quality 92 -interlace none
make jpeg-108mp.jpg 12000x9000 -quality 92 -interlace none
make jpeg-108mp-progressive.jpg 12000x9000 -quality 92 -interlace JPEG
make png-100mp.png 12000x8334 -define png:compression-level=6
make tiff-100mp.tif 12000x8334 -compress none
ls -l photos >&2
