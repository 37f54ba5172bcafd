#!/usr/bin/python3
# The arithmetic behind bench/box_fidelity.sh, with Debian's python3-numpy and python3-pil.
#   box_fidelity.py box RASTER.v W H OUT.png      a vips .v raster (8-bit) averaged by pixel centres
#   box_fidelity.py compare REF.png PICTURE.png   "MAE p99 alphaMAE": mean and 99th percentile of
#                                                 the absolute differences, colours on white, 0-255
#   box_fidelity.py lineart OUT.png [W H]         a 1-bit scan of thin lines (7000 x 5000)
#   box_fidelity.py transparent IN OUT.png        IN with a soft-edged transparent hole (RGBA)
import random
import struct
import sys

import numpy as np
from PIL import Image, ImageDraw

Image.MAX_IMAGE_PIXELS = None


def cell_starts(source, cells):
    """First source index of each cell, and the end: pixel x belongs to the cell under its centre."""
    cell = ((2 * np.arange(source, dtype=np.int64) + 1) * cells) // (2 * source)
    return np.searchsorted(cell, np.arange(cells + 1))


def read_v(path):
    """A vips .v raster as a (height, width, bands) uint8 memory map."""
    with open(path, "rb") as f:
        head = f.read(64)
    width, height, bands = struct.unpack("<3i", head[4:16])
    if struct.unpack("<i", head[20:24])[0] != 0:  # BandFmt: 0 is uchar
        sys.exit(f"{path}: not 8-bit")
    return np.memmap(path, dtype=np.uint8, mode="r", offset=64, shape=(height, width, bands))


def box(raster, width, height, out):
    src = read_v(raster)
    rows, cols = cell_starts(src.shape[0], height), cell_starts(src.shape[1], width)
    result = np.empty((height, width, src.shape[2]), dtype=np.float64)
    for r in range(height):  # one box row of the source at a time: memory stays a band
        band = np.asarray(src[rows[r]:rows[r + 1]], dtype=np.uint64).sum(axis=0)
        sums = np.add.reduceat(band, cols[:-1], axis=0).astype(np.float64)
        counts = (rows[r + 1] - rows[r]) * np.diff(cols)
        result[r] = sums / counts[:, None]
    pixels = np.floor(result + 0.5).astype(np.uint8)
    mode = {1: "L", 2: "LA", 3: "RGB", 4: "RGBA"}[src.shape[2]]
    Image.fromarray(pixels[:, :, 0] if mode == "L" else pixels, mode).save(out)


def on_white(path):
    """RGB colours composited on white (float), and alpha (0-255)."""
    image = Image.open(path)
    image.load()
    rgba = np.asarray(image.convert("RGBA"), dtype=np.float64)
    alpha = rgba[:, :, 3:4] / 255.0
    return rgba[:, :, :3] * alpha + 255.0 * (1.0 - alpha), rgba[:, :, 3]


def compare(ref_path, picture_path):
    ref, ref_alpha = on_white(ref_path)
    pic, pic_alpha = on_white(picture_path)
    if ref.shape != pic.shape:
        print(f"size {pic.shape[1]}x{pic.shape[0]} != {ref.shape[1]}x{ref.shape[0]}")
        return
    diff = np.abs(ref - pic)
    alpha = np.abs(ref_alpha - pic_alpha).mean()
    print(f"{diff.mean():.2f} {np.percentile(diff, 99):.1f} {alpha:.2f}")


def lineart(out, width=7000, height=5000):
    """White paper, black lines 1-2 px wide every 20-40 px across and down, and a few slanted."""
    rng = random.Random(7)
    image = Image.new("1", (width, height), 1)
    draw = ImageDraw.Draw(image)
    x = 0
    while x < width:
        draw.rectangle([x, 0, x + rng.randint(0, 1), height - 1], fill=0)
        x += rng.randint(20, 40)
    y = 0
    while y < height:
        draw.rectangle([0, y, width - 1, y + rng.randint(0, 1)], fill=0)
        y += rng.randint(20, 40)
    for _ in range(60):
        draw.line([rng.randrange(width), 0, rng.randrange(width), height - 1], fill=0, width=rng.randint(1, 2))
    image.save(out)


def transparent(source, out):
    image = Image.open(source).convert("RGBA")
    w, h = image.size
    yy, xx = np.mgrid[0:h, 0:w]
    distance = np.hypot((xx - w / 2) / (w / 4), (yy - h / 2) / (h / 4))
    alpha = np.clip((distance - 0.6) * 400, 0, 255).astype(np.uint8)  # clear inside, a soft rim
    pixels = np.asarray(image).copy()
    pixels[:, :, 3] = alpha
    Image.fromarray(pixels, "RGBA").save(out)


if __name__ == "__main__":
    command, args = sys.argv[1], sys.argv[2:]
    if command == "box":
        box(args[0], int(args[1]), int(args[2]), args[3])
    elif command == "compare":
        compare(args[0], args[1])
    elif command == "lineart":
        lineart(args[0], *map(int, args[1:3]))
    elif command == "transparent":
        transparent(args[0], args[1])
    else:
        sys.exit(f"unknown command {command}")
