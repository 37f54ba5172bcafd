#!/usr/bin/env bash
# Makes the photo loader fuzzer's seed corpus: a small valid file of every kind the loader
# streams, each behind the selector byte that names its extension in photo_loading_fuzz.cpp
# (0 bmp, 1 xpm, 2 png, 3 pbm, 4 pgm, 5 ppm, 6 ico, 7 icns, 8 cur, 9 jpeg, 10 jpg, 11 tif,
# 12 tiff, 13 gif, 14 no extension). Needs vips (libvips-tools), convert (imagemagick), cjpeg
# and jpegtran (libjpeg-turbo-progs) and ppmtobmp (netpbm).
#   fuzz/make_seeds.sh [FOLDER]     (default build-fuzz/seeds)
set -euo pipefail
cd "$(dirname "$0")/.."
seeds=$(realpath -m "${1:-build-fuzz/seeds}")
mkdir -p "$seeds"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
export VIPS_WARNING=0

# A 40 x 24 picture with some structure, in the forms the savers below start from.
convert -size 40x24 gradient:red-blue -fill yellow -draw 'circle 12,12 12,4' rgb.png
convert rgb.png -alpha set -channel A -evaluate set 60% +channel rgba.png
convert rgb.png -colorspace Gray gray.png
convert rgb.png -depth 8 ppm:rgb.ppm

seed() { # seed SELECTOR NAME FILE
    { printf "\\x$(printf %02x "$1")"; cat "$3"; } >"$seeds/$2"
}

# PNG: every colour type and depth, palette with transparency, Adam7.
convert gray.png -depth 1 -type Bilevel png1.png;           seed 2 png-1bit png1.png
convert gray.png -depth 16 png:gray16.png;                   seed 2 png-gray16 gray16.png
convert rgb.png -depth 16 png48:rgb16.png;                   seed 2 png-rgb16 rgb16.png
convert rgba.png png32:rgba.png.out;                         seed 2 png-rgba rgba.png.out
convert rgb.png -colors 16 png8:palette.png;                 seed 2 png-palette palette.png
convert rgba.png -colors 16 png8:palette-trns.png;           seed 2 png-palette-trns palette-trns.png
convert gray.png -alpha set png:ga.png;                      seed 2 png-gray-alpha ga.png
convert rgb.png -interlace PNG adam7.png;                    seed 2 png-adam7 adam7.png
convert rgba.png -depth 16 -interlace PNG png64:adam7-16.png; seed 2 png-adam7-rgba16 adam7-16.png
convert palette.png -interlace PNG png8:adam7-palette.png;   seed 2 png-adam7-palette adam7-palette.png
convert rgb.png -profile /usr/share/color/icc/ghostscript/a98.icc png:iccp.png; seed 2 png-iccp iccp.png
convert rgb.png -define png:include-chunk=gAMA,cHRM -gamma 1.0 png:gama.png;    seed 2 png-gama-chrm gama.png
# JPEG: baseline, progressive 4:2:0 and 4:4:4, gray, CMYK, restart markers, EXIF turned.
cjpeg -outfile base.jpg rgb.ppm;                             seed 9 jpeg-baseline base.jpg
cjpeg -progressive -outfile prog.jpg rgb.ppm;                seed 10 jpeg-progressive prog.jpg
cjpeg -progressive -sample 1x1 -outfile prog444.jpg rgb.ppm; seed 10 jpeg-progressive-444 prog444.jpg
cjpeg -grayscale -progressive -outfile gray.jpg rgb.ppm;     seed 9 jpeg-gray-progressive gray.jpg
cjpeg -restart 1 -outfile restart.jpg rgb.ppm;               seed 9 jpeg-restart restart.jpg
convert rgb.png -colorspace CMYK -interlace Plane cmyk.jpg;  seed 10 jpeg-cmyk-progressive cmyk.jpg
convert rgb.png -orient LeftBottom turned.jpg;               seed 9 jpeg-exif-turned turned.jpg
# Progressive files large enough (1216 x 1216: 152 x 152 blocks) to be read from their DC scans.
convert -size 1216x1216 gradient:red-blue -fill yellow -draw 'circle 600,600 600,300' -depth 8 ppm:big.ppm
cjpeg -progressive -quality 20 -outfile dc420.jpg big.ppm;   seed 10 jpeg-dc-420 dc420.jpg
cjpeg -progressive -quality 20 -sample 1x1 -outfile dc444.jpg big.ppm; seed 9 jpeg-dc-444 dc444.jpg
cjpeg -grayscale -progressive -quality 20 -outfile dcg.jpg big.ppm;    seed 10 jpeg-dc-gray dcg.jpg
convert big.ppm -colorspace CMYK -quality 20 -interlace Plane dccmyk.jpg; seed 9 jpeg-dc-cmyk dccmyk.jpg
# The same read from a scan per component, from arithmetic coding; restarts decoded in two parts.
echo '0: 0 63 0 0; 1: 0 63 0 0; 2: 0 63 0 0;' >seq.txt
cjpeg -quality 20 -scans seq.txt -outfile dcseq.jpg big.ppm;   seed 9 jpeg-dc-scan-per-component dcseq.jpg
cjpeg -arithmetic -progressive -quality 20 -restart 1 -outfile dcarith.jpg big.ppm; seed 10 jpeg-dc-arithmetic dcarith.jpg
cjpeg -quality 20 -restart 1 -outfile split.jpg big.ppm;       seed 9 jpeg-split-restarts split.jpg
# Baseline without restart markers, over 1 MiB of data: its DC values walked on two cores.
convert -size 3656x2744 -seed 1 plasma:fractal -attenuate 0.5 +noise Gaussian -depth 8 ppm:huge.ppm
cjpeg -quality 70 -outfile walk420.jpg huge.ppm;            seed 10 jpeg-dc-split-420 walk420.jpg
cjpeg -grayscale -quality 70 -outfile walkg.jpg huge.ppm;   seed 9 jpeg-dc-split-gray walkg.jpg
convert huge.ppm -colorspace CMYK -quality 30 walkcmyk.jpg; seed 10 jpeg-dc-split-cmyk walkcmyk.jpg
# TIFF: strips and tiles, 16-bit, CMYK, palette, JPEG-in-TIFF, pages, orientation.
vips tiffsave rgb.png lzw.tif --compression lzw;             seed 11 tiff-lzw lzw.tif
vips tiffsave rgb.png tiled.tif --tile --tile-width 16 --tile-height 16 --compression deflate
seed 12 tiff-tiled-deflate tiled.tif
convert rgb.png -depth 16 -compress LZW t16.tif;             seed 11 tiff-16bit t16.tif
convert rgb.png -colorspace CMYK -compress LZW cmyk.tif;     seed 12 tiff-cmyk cmyk.tif
convert rgb.png -colors 16 -type Palette palette.tif;        seed 11 tiff-palette palette.tif
vips tiffsave rgb.png jpeg.tif --compression jpeg;           seed 12 tiff-jpeg jpeg.tif
convert gray.png -monochrome -compress Group4 g4.tif;        seed 11 tiff-1bit g4.tif
convert rgb.png gray.png pages.tif;                          seed 12 tiff-pages pages.tif
convert rgb.png -orient RightTop turned.tif;                 seed 11 tiff-turned turned.tif
convert rgba.png -interlace Plane planar.tif;                seed 12 tiff-planar-alpha planar.tif
convert rgb.png -depth 32 -define quantum:format=floating-point -compress zip -define tiff:predictor=3 float.tif
seed 11 tiff-float-predictor3 float.tif
vips tiffsave rgb.png ycc.tif --compression jpeg --tile --tile-width 16 --tile-height 16
seed 12 tiff-jpeg-tiled ycc.tif
# BMP: 1, 4, 8, 24 and 32 bits, RLE, top-down.
ppmtobmp -bpp=24 rgb.ppm >bmp24.bmp 2>/dev/null;             seed 0 bmp-24 bmp24.bmp
convert rgb.png -colors 2 -type Palette BMP3:bmp1.bmp;       seed 0 bmp-1 bmp1.bmp
convert rgb.png -colors 16 -type Palette BMP3:bmp4.bmp;      seed 0 bmp-4 bmp4.bmp
convert rgb.png -colors 200 -compress RLE BMP3:rle8.bmp;     seed 0 bmp-rle8 rle8.bmp
convert rgba.png BMP:bmp32.bmp;                              seed 0 bmp-32-alpha bmp32.bmp
# PNM: plain and raw, 8 and 16 bits.
convert gray.png -monochrome -compress none pbm:plain.pbm;   seed 3 pbm-plain plain.pbm
convert gray.png -monochrome pbm:raw.pbm;                    seed 3 pbm-raw raw.pbm
convert gray.png -compress none pgm:plain.pgm;               seed 4 pgm-plain plain.pgm
convert gray.png -depth 16 pgm:g16.pgm;                      seed 4 pgm-16bit g16.pgm
cp rgb.ppm raw.ppm;                                          seed 5 ppm-raw raw.ppm
convert rgb.png -compress none ppm:plain.ppm;                seed 5 ppm-plain plain.ppm
# Icons, cursors, GIF, XPM, and a file without an extension.
convert rgb.png \( rgb.png -resize 16x16! \) \( rgb.png -resize 48x48! \) icon.ico
seed 6 ico-three-sizes icon.ico
convert rgb.png -resize 32x32! cursor.cur;                   seed 8 cur cursor.cur
# ImageMagick writes no ICNS: two PNG elements (16 and 32) put together by hand.
be32() { printf "\\x$(printf %02x $(($1 >> 24 & 255)))\\x$(printf %02x $(($1 >> 16 & 255)))\\x$(printf %02x $(($1 >> 8 & 255)))\\x$(printf %02x $(($1 & 255)))"; }
element() { printf %s "$1"; be32 $(($(stat -c %s "$2") + 8)); cat "$2"; } # element TYPE FILE
convert rgb.png -resize 16x16! png32:i16.png; convert rgb.png -resize 32x32! png32:i32.png
{ element icp4 i16.png; element icp5 i32.png; } >elements
{ printf icns; be32 $(($(stat -c %s elements) + 8)); cat elements; } >icon.icns
seed 7 icns icon.icns
convert rgb.png -colors 32 picture.gif;                      seed 13 gif picture.gif
convert rgb.png -colors 8 picture.xpm;                       seed 1 xpm picture.xpm
# GIF interlaced, and with a transparent index; XPM with None and a comment holding a string;
# icons of bitmap entries; ICNS elements of run lengths, masks and ARGB.
convert rgb.png -colors 16 -interlace GIF interlaced.gif;    seed 13 gif-interlaced interlaced.gif
convert rgb.png -transparent yellow -colors 16 transparent.gif; seed 13 gif-transparent transparent.gif
convert rgb.png -transparent yellow alpha.xpm
sed -i '2i /* a comment with "a string" in it */' alpha.xpm;  seed 1 xpm-none-comments alpha.xpm
# XPM2: the strings of picture.xpm as plain lines, a "!" comment among them.
{ echo '! XPM2'; grep '^"' picture.xpm | sed 's/^"//; s/",*$//'; } | sed '3i ! a comment line' >plain.xpm
seed 1 xpm2 plain.xpm
convert rgba.png -resize 32x32! -depth 8 bmp-entries.ico;     seed 6 ico-bitmap-alpha bmp-entries.ico
convert gray.png -resize 16x16! -colors 16 -type Palette bmp-entry.cur; seed 8 cur-bitmap bmp-entry.cur
python3 - <<'PY'
import struct
def runs(plane):
    out, at = bytearray(), 0
    while at < len(plane):
        run = 1
        while at + run < len(plane) and run < 130 and plane[at + run] == plane[at]:
            run += 1
        if run >= 3:
            out += bytes([run + 125, plane[at]]); at += run; continue
        n = 1
        while at + n < len(plane) and n < 128 and not plane[at + n:at + n + 3] == bytes([plane[at + n]]) * 3:
            n += 1
        out += bytes([n - 1]) + plane[at:at + n]; at += n
    return bytes(out)
def planes(w):
    r = bytes((x * 255 // w) for y in range(w) for x in range(w))
    g = bytes((y * 255 // w) for y in range(w) for x in range(w))
    b = bytes(((x // 4 + y // 4) % 2) * 255 for y in range(w) for x in range(w))
    a = bytes(255 if (x - w // 2) ** 2 + (y - w // 2) ** 2 < (w // 2) ** 2 else 0 for y in range(w) for x in range(w))
    return r, g, b, a
def element(kind, data):
    return kind + struct.pack(">I", 8 + len(data)) + data
def icns(*elements):
    body = b"".join(elements)
    return b"icns" + struct.pack(">I", 8 + len(body)) + body
r, g, b, a = planes(16)
open("rle16.icns", "wb").write(icns(element(b"is32", runs(r) + runs(g) + runs(b)), element(b"s8mk", a)))
r, g, b, a = planes(128)
open("rle128.icns", "wb").write(icns(element(b"it32", b"\0" * 4 + runs(r) + runs(g) + runs(b)), element(b"t8mk", a)))
r, g, b, a = planes(32)
open("argb.icns", "wb").write(icns(element(b"ic05", b"ARGB" + runs(a) + runs(r) + runs(g) + runs(b))))
PY
seed 7 icns-is32-mask rle16.icns; seed 7 icns-it32-mask rle128.icns; seed 7 icns-argb argb.icns
# 4 MiB of gray rows with a little noise, 1.5 MB deflated: the fuzz target lets a picture this
# small have its stream's last part inflated on a thread of its own.
python3 - <<'PY'
import random, struct, zlib
random.seed(5)
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
w, h = 2100, 2000
rows = bytearray()
for y in range(h):
    rows.append(1)  # Sub
    before = 0
    for x in range(w):
        v = (((x >> 4) + (y >> 4)) * 3 + random.getrandbits(2)) & 255
        rows.append((v - before) & 255)
        before = v
data = zlib.compress(bytes(rows), 6)
png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 0, 0, 0, 0))
png += b"".join(chunk(b"IDAT", data[i:i + 8192]) for i in range(0, len(data), 8192))
open("tail.png", "wb").write(png + chunk(b"IEND", b""))
PY
seed 2 png-tail tail.png
seed 14 no-extension-png rgb.png
ls "$seeds" | wc -l
