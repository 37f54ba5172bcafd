#!/usr/bin/env python3
"""Writes small hostile photo files into a folder: headers that lie, loops, huge counts.

Each is a few bytes to a few MB; a sound loader ends each in well under two seconds and a
few hundred MiB, with one clear message or the right size. Needs cjpeg and ImageMagick's convert
for the JPEG seeds (libjpeg-turbo-progs, imagemagick).
    bench/make_hostile.py FOLDER
"""
import os
import random
import struct
import subprocess
import sys
import tempfile
import zlib


def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def png(width, height, bit_depth, colour_type, rows):
    """rows: an iterable of raw scanlines, each without its filter byte."""
    packer = zlib.compressobj(9)
    data = b"".join(packer.compress(b"\0" + row) for row in rows) + packer.flush()
    ihdr = struct.pack(">IIBBBBB", width, height, bit_depth, colour_type, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", ihdr) + png_chunk(b"IDAT", data) + png_chunk(b"IEND", b"")


def segments(jpeg):
    """(marker, start, end) of each marker segment up to the first scan header, inclusive."""
    at = 2
    while at < len(jpeg):
        marker = jpeg[at + 1]
        length = struct.unpack(">H", jpeg[at + 2:at + 4])[0]
        yield marker, at, at + 2 + length
        if marker == 0xDA:
            return
        at += 2 + length


def jpeg_seed(folder, cmyk, progressive=True):
    path = os.path.join(folder, "seed.jpg")
    if cmyk:
        subprocess.run(["convert", "-size", "16x16", "plasma:", "-colorspace", "CMYK",
                        "-interlace", "Plane", path], check=True)
    else:
        ppm = os.path.join(folder, "seed.ppm")
        with open(ppm, "wb") as out:
            out.write(b"P6\n16 16\n255\n" + bytes(range(256)) * 3)
        subprocess.run(["cjpeg"] + ["-progressive"] * progressive + ["-outfile", path, ppm], check=True)
    with open(path, "rb") as seed:
        return seed.read()


def progressive_claiming(seed, width, height):
    """The seed's headers with the frame size patched, one scan header with no data, then EOI."""
    out = bytearray(seed[:2])
    for marker, start, end in segments(seed):
        segment = bytearray(seed[start:end])
        if marker in (0xC0, 0xC1, 0xC2):
            segment[5:9] = struct.pack(">HH", height, width)
        out += segment
    return bytes(out) + b"\xff\xd9"


def many_scans(seed, count):
    """A progressive frame whose DC never arrives: `count` empty AC scans of the first component."""
    out = bytearray(seed[:2])
    for marker, start, end in segments(seed):
        if marker != 0xDA:
            out += seed[start:end]
    table = 0x00
    scan = b"\xff\xda" + struct.pack(">HB", 8, 1) + bytes([1, table, 1, 5, 0])
    return bytes(out) + scan * count + b"\xff\xd9"


def tiff(width, height, strips, rows_per_strip, blob, compression, pages=1):
    """A little-endian gray TIFF; every strip of every page points at the same blob."""
    out = bytearray(b"II*\0" + struct.pack("<I", 0))
    blob_at = len(out)
    out += blob
    first_ifd = None
    previous_next = None
    for _ in range(pages):
        offsets_at = len(out)
        out += struct.pack("<%dI" % strips, *([blob_at] * strips))
        counts_at = len(out)
        out += struct.pack("<%dI" % strips, *([len(blob)] * strips))
        entries = [(256, 4, 1, width), (257, 4, 1, height), (258, 3, 1, 8), (259, 3, 1, compression),
                   (262, 3, 1, 1), (273, 4, strips, offsets_at if strips > 1 else blob_at),
                   (277, 3, 1, 1), (278, 4, 1, rows_per_strip),
                   (279, 4, strips, counts_at if strips > 1 else len(blob))]
        ifd_at = len(out)
        out += struct.pack("<H", len(entries))
        for tag, kind, count, value in entries:
            out += struct.pack("<HHII", tag, kind, count, value)
        if previous_next is not None:
            out[previous_next:previous_next + 4] = struct.pack("<I", ifd_at)
        previous_next = len(out)
        out += struct.pack("<I", 0)
        first_ifd = ifd_at if first_ifd is None else first_ifd
    out[4:8] = struct.pack("<I", first_ifd)
    return bytes(out)


def png_with_chunk(kind, data):
    """A 4 x 3 gray PNG with one extra chunk before its pixels."""
    plain = png(4, 3, 8, 0, (b"\x10\x20\x30\x40" for _ in range(3)))
    return plain[:33] + png_chunk(kind, data) + plain[33:]


def zeros_deflated(mebibytes):
    packer = zlib.compressobj(9)
    block = b"\0" * (1 << 20)
    return b"".join(packer.compress(block) for _ in range(mebibytes)) + packer.flush()


def tiff_tags(entries, blob):
    """A little-endian TIFF: the blob at offset 8, then one IFD of (tag, type, count, value) where
    a value is a number or the bytes of an array (stored after the IFD when longer than 4)."""
    head = b"II*\0" + struct.pack("<I", 8 + len(blob)) + blob
    extra_at = len(head) + 2 + 12 * len(entries) + 4
    body, extra = bytearray(struct.pack("<H", len(entries))), bytearray()
    for tag, kind, count, value in sorted(entries):
        if isinstance(value, bytes) and len(value) > 4:
            body += struct.pack("<HHII", tag, kind, count, extra_at + len(extra))
            extra += value
        elif isinstance(value, bytes):
            body += struct.pack("<HHI", tag, kind, count) + value.ljust(4, b"\0")
        else:
            body += struct.pack("<HHI" + ("I" if kind == 4 else "Hxx"), tag, kind, count, value)
    return head + bytes(body) + struct.pack("<I", 0) + bytes(extra)


def tiff_gray(width, height, more, blob):
    """8-bit gray, uncompressed unless `more` says otherwise; `more` adds or overrides tags."""
    tags = {256: (4, 1, width), 257: (4, 1, height), 258: (3, 1, 8), 259: (3, 1, 1), 262: (3, 1, 1),
            273: (4, 1, 8), 277: (3, 1, 1), 278: (4, 1, height), 279: (4, 1, len(blob))}
    tags.update(more)
    return tiff_tags([(tag,) + value for tag, value in tags.items() if value], blob)


def bmp(width, height, bits, compression, data, palette=b""):
    offset = 54 + len(palette)
    return (b"BM" + struct.pack("<IHHI", offset + len(data), 0, 0, offset)
            + struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, compression, len(data), 2835, 2835,
                          len(palette) // 4, 0) + palette + data)


def baseline_claiming(seed, width, height):
    """A baseline file's headers with the frame size patched and a few bytes of scan data."""
    return progressive_claiming(seed, width, height)[:-2] + b"\x12\x34\x56\x78" * 4 + b"\xff\xd9"


def tables_repeated(seed, count):
    """The seed with its quantisation and Huffman tables defined `count` times before the frame."""
    tables = b"".join(seed[start:end] for marker, start, end in segments(seed) if marker in (0xDB, 0xC4))
    frame = seed.index(b"\xff\xc0")
    return seed[:frame] + tables * count + seed[frame:]


def ico_all_pointing_at(picture, entries):
    directory = struct.pack("<HHH", 0, 1, entries)
    offset = 6 + 16 * entries
    entry = struct.pack("<BBBBHHII", 0, 0, 0, 0, 1, 32, len(picture), offset)
    return directory + entry * entries + picture


def icns_with(picture, elements):
    element = b"ic10" + struct.pack(">I", 8 + len(picture)) + picture
    body = element * elements
    return b"icns" + struct.pack(">I", 8 + len(body)) + body


def gif(screen, image):
    head = b"GIF89a" + struct.pack("<HHBBB", screen[0], screen[1], 0x80, 0, 0) + b"\0\0\0\xff\xff\xff"
    descriptor = b"\x2c" + struct.pack("<HHHHB", 0, 0, image[0], image[1], 0)
    return head + descriptor + b"\x02\x02\x44\x01\x00\x3b"  # a tiny LZW stream, then the trailer


def tiff_classes(files):
    """TIFF pages whose cost lies in their blocks or tags rather than their size."""
    jpeg = subprocess.run(["convert", "-size", "1x24", "xc:gray50", "-quality", "90", "jpg:-"],
                          check=True, capture_output=True).stdout

    def tiles(width, height, tile_width, tile_height, compression, blob, more=None):
        count = -(-width // tile_width) * -(-height // tile_height)
        tags = {273: None, 278: None, 279: None, 259: (3, 1, compression), 322: (4, 1, tile_width),
                323: (4, 1, tile_height), 324: (4, count, struct.pack("<%dI" % count, *([8] * count))),
                325: (4, count, struct.pack("<%dI" % count, *([len(blob)] * count)))}
        tags.update(more or {})
        return tiff_gray(width, height, tags, blob)

    files["tiff-jpeg-1x24-tiles-4000x2400.tif"] = tiles(4000, 2400, 1, 24, 7, jpeg)
    files["tiff-deflate-16x16-tiles-31616x31616.tif"] = tiles(31616, 31616, 16, 16, 8, zlib.compress(b"\x80" * 256))
    files["tiff-deflate-16x16-tiles-4096x4096.tif"] = tiles(4096, 4096, 16, 16, 8, zlib.compress(b"\x80" * 256))
    files["tiff-orientation-9.tif"] = tiff_gray(20, 10, {274: (3, 1, 9)}, b"\x80" * 200)
    files["tiff-tags-of-unknown-types.tif"] = tiff_gray(20, 10, {305: (0, 1, 1), 65000: (99, 1, 1)}, b"\x80" * 200)
    strips = -(-3000 // 16)
    half = zlib.compress(struct.pack("<f", 0.5) * (4000 * 16))
    files["tiff-float32-4000x3000-deflate.tif"] = tiff_gray(4000, 3000, {
        258: (3, 1, 32), 259: (3, 1, 8), 278: (4, 1, 16), 339: (3, 1, 3),
        273: (4, strips, struct.pack("<%dI" % strips, *([8] * strips))),
        279: (4, strips, struct.pack("<%dI" % strips, *([len(half)] * strips)))}, half)
def jpeg_tool_seed(arguments, size=64):
    """A size x size colour JPEG written by cjpeg with `arguments`."""
    with tempfile.TemporaryDirectory() as work:
        ppm, path = os.path.join(work, "seed.ppm"), os.path.join(work, "seed.jpg")
        with open(ppm, "wb") as out:
            out.write(b"P6\n%d %d\n255\n" % (size, size) + bytes((i * 7) % 256 for i in range(size * size * 3)))
        subprocess.run(["cjpeg"] + arguments + ["-outfile", path, ppm], check=True)
        with open(path, "rb") as seed:
            return seed.read()


def with_exif(jpeg, tiff):
    payload = b"Exif\0\0" + tiff
    return jpeg[:2] + b"\xff\xe1" + struct.pack(">H", len(payload) + 2) + payload + jpeg[2:]


def jpeg_classes(files):
    """Stray bytes between segments, damaged EXIF, a LONG big-endian orientation, restart markers
    out of order in a progressive file, and scans with no data behind a box 0 pixels high."""
    baseline = jpeg_tool_seed([])
    dht = baseline.index(b"\xff\xc4")
    files["jpeg-stray-bytes-before-dht.jpg"] = baseline[:dht] + b"\x12\x34\x56" + baseline[dht:]
    sos = baseline.index(b"\xff\xda")
    files["jpeg-1mib-stray-bytes-before-sos.jpg"] = baseline[:sos] + b"\x01" * (1 << 20) + baseline[sos:]
    files["jpeg-exif-ifd-past-end.jpg"] = with_exif(baseline, b"MM\0*" + struct.pack(">I", 0x7FFFFFF0))
    files["jpeg-exif-65535-entries.jpg"] = with_exif(baseline, b"II*\0" + struct.pack("<IH", 8, 65535) + b"\1" * 64)
    files["jpeg-exif-long-orientation-6-big-endian.jpg"] = with_exif(
        baseline, b"MM\0*" + struct.pack(">IHHHII", 8, 1, 0x112, 4, 1, 6) + struct.pack(">I", 0))
    restarts = jpeg_tool_seed(["-progressive", "-restart", "1"])
    first = restarts.index(b"\xff\xd0")
    files["jpeg-progressive-restarts-out-of-order.jpg"] = restarts[:first + 1] + b"\xd1" + restarts[first + 2:]
    files["jpeg-progressive-60000x300-empty-scan.jpg"] = progressive_claiming(jpeg_tool_seed(["-progressive"]), 60000, 300)
    files["jpeg-baseline-60000x300-empty-scan.jpg"] = progressive_claiming(baseline, 60000, 300)
    files["jpeg-soi-then-8mib-of-ff.jpg"] = b"\xff\xd8" + b"\xff" * (8 << 20)
    files["jpeg-progressive-2400-square-20000-eob-run-scans.jpg"] = eob_run_scans(
        jpeg_tool_seed(["-progressive"], 2400), 20000)


def eob_run_scans(jpeg, count):
    """A whole progressive file, then `count` valid AC scans of its first component that each end
    every block in a few EOB runs: cheap to write, each one a pass over every block."""
    table = b"\xff\xc4" + struct.pack(">H", 20) + b"\x13" + bytes([1] + [0] * 15) + b"\xe0"  # EOB14 as '0'
    scan = b"\xff\xda" + struct.pack(">HB", 8, 1) + bytes([1, 0x03, 1, 1, 0]) + bytes(12)  # 6 runs of 16384
    return jpeg[:jpeg.rindex(b"\xff\xd9")] + table + scan * count + b"\xff\xd9"


def attack_jpeg_tiff_classes(files):
    """Everyday files read wrongly once: a JPEG whose data ends where its EOI would come, bytes
    stray before the restart marker where the two-part decode splits, and TIFF pages of 24-bit
    samples, of FillOrder 2, of planes stored as one strip each, and of JPEG strips without EOI."""
    files["jpeg-baseline-without-eoi.jpg"] = jpeg_tool_seed([], 256)[:-2]
    restarts = jpeg_tool_seed(["-restart", "1"], 1600)
    markers = [i for i in range(len(restarts) - 1) if restarts[i] == 0xFF and 0xD0 <= restarts[i + 1] <= 0xD7]
    split = markers[52]  # 100 MCU rows, one restart each: the second part starts after the 53rd
    files["jpeg-restarts-stray-bytes-before-the-split.jpg"] = restarts[:split] + b"\0" * 8 + restarts[split:]
    width, height = 600, 400
    ramp24 = b"".join(struct.pack("<I", x * 0xFFFFFF // width)[:3] for x in range(width)) * height
    files["tiff-gray-24bit-ramp.tif"] = tiff_gray(width, height, {258: (3, 1, 24), 279: (4, 1, len(ramp24))}, ramp24)
    reverse = bytes(int("{:08b}".format(b)[::-1], 2) for b in range(256))
    ramp4 = bytes(reverse[(2 * x * 16 // width) << 4 | ((2 * x + 1) * 16 // width)] for x in range(width // 2)) * height
    files["tiff-gray-4bit-fillorder-2.tif"] = tiff_gray(width, height, {258: (3, 1, 4), 266: (3, 1, 2),
                                                                       279: (4, 1, len(ramp4))}, ramp4)
    plane = zlib.compress(b"\x80" * (4000 * 3000), 9)
    files["tiff-planar-4000x3000-one-strip-a-plane.tif"] = tiff_gray(4000, 3000, {
        258: (3, 3, struct.pack("<3H", 8, 8, 8)), 259: (3, 1, 8), 262: (3, 1, 2), 277: (3, 1, 3), 284: (3, 1, 2),
        273: (4, 3, struct.pack("<3I", 8, 8, 8)), 279: (4, 3, struct.pack("<3I", *([len(plane)] * 3)))}, plane)
    strips = []
    for top in range(0, height, 64):
        rows = min(64, height - top)
        pgm = b"P5\n%d %d\n255\n" % (width, rows) + bytes(x * 255 // width for x in range(width)) * rows
        strips.append(subprocess.run(["cjpeg", "-grayscale"], input=pgm, check=True, capture_output=True).stdout[:-2])
    offsets = [8 + sum(len(s) for s in strips[:i]) for i in range(len(strips))]
    files["tiff-jpeg-strips-without-eoi.tif"] = tiff_gray(width, height, {
        259: (3, 1, 7), 278: (4, 1, 64), 273: (4, len(strips), struct.pack("<%dI" % len(strips), *offsets)),
        279: (4, len(strips), struct.pack("<%dI" % len(strips), *map(len, strips)))}, b"".join(strips))
    # 11750 deflate tiles of 16 x 16 noise, within the decode budget: decoded on the pool, a
    # block a job, they take several times as long as on one thread.
    seed, blobs = 1, []
    for _ in range(125 * 94):
        tile = bytearray(256)
        for i in range(256):
            seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
            tile[i] = 64 + (seed >> 24)
        blobs.append(zlib.compress(bytes(tile), 9))
    offsets = [8]
    for blob in blobs[:-1]:
        offsets.append(offsets[-1] + len(blob))
    count = len(blobs)
    files["tiff-deflate-16x16-tiles-2000x1500-noise.tif"] = tiff_gray(2000, 1500, {
        273: None, 278: None, 279: None, 259: (3, 1, 8), 322: (4, 1, 16), 323: (4, 1, 16),
        324: (4, count, struct.pack("<%dI" % count, *offsets)),
        325: (4, count, struct.pack("<%dI" % count, *map(len, blobs)))}, b"".join(blobs))


def jpeg_sparse_files(folder):
    """SOI, then 4 GiB of zeros: a sparse file, no disk taken."""
    with open(os.path.join(folder, "jpeg-soi-then-4gib-of-zeros.jpg"), "wb") as out:
        out.write(b"\xff\xd8")
        out.truncate(4 << 30)
def gif_lzw_one_colour(pixels, code_size=2):
    """LZW codes for `pixels` pixels of colour 0, the longest string known at each step."""
    clear, width, nxt, longest = 1 << code_size, code_size + 1, (1 << code_size) + 2, 1
    codes, out, bits, held = {1: 0}, bytearray(), 0, 0

    def put(code):
        nonlocal bits, held
        bits |= code << held
        held += width
        while held >= 8:
            out.append(bits & 255)
            bits >>= 8
            held -= 8
    put(clear)
    while pixels > 0:
        length = min(longest, pixels)
        put(codes[length])
        pixels -= length
        if nxt < 4096:
            codes.setdefault(length + 1, nxt)
            longest = max(longest, length + 1)
            nxt += 1
            if nxt > (1 << width) and width < 12:
                width += 1
    put(clear + 1)
    return bytes(out) + (bytes([bits & 255]) if held else b"")


def gif_image(screen, size, lzw, code_size=2):
    """A GIF of a 2-colour global table and one image of `size` with the given LZW bytes."""
    head = b"GIF89a" + struct.pack("<HHBBB", screen[0], screen[1], 0x80, 0, 0) + b"\0\0\0\xff\xff\xff"
    blocks = bytearray([code_size])
    for at in range(0, len(lzw), 255):
        blocks += bytes([len(lzw[at:at + 255])]) + lzw[at:at + 255]
    return head + b"\x2c" + struct.pack("<HHHHB", 0, 0, size[0], size[1], 0) + bytes(blocks) + b"\0;"


def icon_gif_xpm_classes(files):
    """GIF, XPM and icon files that lie, loop or claim far more than they hold."""
    files["gif-8180x8180-screen-and-frame.gif"] = gif_image((8180, 8180), (8180, 8180), gif_lzw_one_colour(8180 * 8180))
    small = gif_lzw_one_colour(64)
    files["gif-lzw-code-size-0.gif"] = gif_image((8, 8), (8, 8), small, code_size=0)
    files["gif-lzw-code-size-12.gif"] = gif_image((8, 8), (8, 8), small, code_size=12)
    files["gif-lzw-code-past-table.gif"] = gif_image((8, 8), (8, 8), b"\xcc\x01")
    files["gif-lzw-ends-early-8000x8000.gif"] = gif_image((8000, 8000), (8000, 8000), gif_lzw_one_colour(8000 * 4000))
    rows = b'"abab",\n"baba",\n"abab",\n"baba"\n};\n'
    head = b'/* XPM */\nstatic char *x[] = {\n'
    colours = b'"4 4 2 1",\n"a c #ff0000",\n"b c None",\n'
    files["xpm-values-in-a-comment.xpm"] = head + b'/* "100000 100000 2 1", */\n' + colours + rows
    files["xpm-after-a-3mib-comment.xpm"] = head + b"/*" + b" " * (3 << 20) + b"*/\n" + colours + rows
    files["xpm-empty-rows.xpm"] = head + colours + b'"",\n""\n};\n'
    files["icns-8-million-empty-is32.icns"] = b"icns" + struct.pack(">I", 8 + 8 * 8_000_000) + (b"is32" + struct.pack(">I", 8)) * 8_000_000
    jp2 = b"\0\0\0\x0cjP  \r\n\x87\n" + b"\0" * 64
    files["icns-jpeg2000-element.icns"] = b"icns" + struct.pack(">I", 16 + len(jp2)) + b"ic10" + struct.pack(">I", 8 + len(jp2)) + jp2


def attack_icon_gif_xpm_classes(files):
    """Small files that cost what their pictures claim: LZW's longest strings, 1000 megapixels."""
    side = 31622
    bomb = gif_image((side, side), (side, side), gif_lzw_one_colour(side * side))
    files["gif-1000mp-one-colour-370kb.gif"] = bomb
    at = bomb.index(b"\x2c")  # a graphic control before the image: index 1 transparent, RGBA rows
    files["gif-1000mp-one-colour-transparent-index.gif"] = bomb[:at] + b"\x21\xf9\x04\x01\0\0\x01\0" + bomb[at:]
    grays = b"".join(bytes([i, i, i, 0]) for i in range(256))
    files["bmp-rle8-1000mp-ends-at-once.bmp"] = bmp(side, side, 8, 1, b"\0\1", grays)
    runs = b"\xff\x07" * (side // 255) + bytes([side % 255, 7]) + b"\0\0"  # runs of 255 to the end of each row
    files["bmp-rle8-1000mp-runs-8mb.bmp"] = bmp(side, side, 8, 1, runs * side + b"\0\1", grays)
    files["bmp-rle4-1000mp-runs-8mb.bmp"] = bmp(side, side, 4, 2, runs.replace(b"\x07", b"\x17") * side + b"\0\1", grays[:64])
    # XPM keys of 8 characters that a fixed multiplicative hash (key * 2^64 / golden ratio) puts in one slot
    keys, t, inverse = [], 0, pow(0x9E3779B97F4A7C15, -1, 1 << 64)
    while len(keys) < 1 << 20:
        key = (t * inverse % (1 << 64)).to_bytes(8, "big")
        t += 1
        if b'"' not in key and b"\\" not in key:
            keys.append(key)
    files["xpm-1m-colours-of-one-hash-slot.xpm"] = (b'/* XPM */\n"1 1 %d 8",\n' % len(keys) + b"".join(
        b'"' + key + b' c #123456",\n' for key in keys) + b'"' + keys[0] + b'"\n')


def attack_icon_gif_xpm_sparse(folder):
    """65536 ICNS elements of no known type, 64 KiB apart: 4 GiB claimed, 256 MiB on disk."""
    stride, total = 65536 + 8, 0xFFFFFFFF
    with open(os.path.join(folder, "icns-65536-elements-64kib-apart.icns"), "wb") as out:
        out.write(b"icns" + struct.pack(">I", total))
        for at in range(8, total - 8, stride):
            out.seek(at)
            out.write(b"abcd" + struct.pack(">I", stride))
        out.truncate(total)


def icon_gif_xpm_sparse(folder):
    """Sparse giants: a head of a few bytes, then zeros the file system does not store."""
    mib600 = 600 << 20
    side = 14142  # 24 bits a pixel: 600 MB of colour rows
    dib = struct.pack("<IiiHHIIiiII", 40, side, 2 * side, 1, 24, 0, 0, 0, 0, 0, 0)
    for name, kind in (("ico-entry-claiming-600mb.ico", 1), ("cur-entry-claiming-600mb.cur", 2)):
        directory = struct.pack("<HHHBBBBHHII", 0, kind, 1, 32, 32, 0, 0, 1, 24, mib600 + 40, 22)
        sparse(os.path.join(folder, name), directory + dib, 22 + mib600 + 40 + (side + 31) // 32 * 4 * side)
    element = b"it32" + struct.pack(">I", 8 + mib600)
    sparse(os.path.join(folder, "icns-it32-claiming-600mb.icns"), b"icns" + struct.pack(">I", 16 + mib600) + element,
           16 + mib600)
    sparse(os.path.join(folder, "xpm-8gib-of-zeros.xpm"), b"", 8 << 30)


def sparse(path, head, size):
    with open(path, "wb") as out:
        out.write(head)
        out.truncate(size)
def png_classes(files, folder):
    """The PNG reader's own: giant chunks it must seek past, a box 0 pixels high whose first row
    is missing, CRCs wrong where the picture needs them and where it does not."""
    small = png(300, 200, 8, 2, (bytes(range(256)) * 3 + bytes(132) for _ in range(200)))
    # Four ancillary chunks of 2^31 - 1 bytes, never written: an 8 GiB sparse file that loads.
    with open(os.path.join(folder, "png-sparse-four-2gib-ancillary-chunks.png"), "wb") as out:
        out.write(small[:33])
        for kind in (b"zzZz", b"iCCP", b"tEXt", b"eXIf"):
            out.write(struct.pack(">I", 0x7FFFFFFF) + kind)
            out.seek(0x7FFFFFFF + 4, os.SEEK_CUR)
        out.write(small[33:])
    wide = struct.pack(">IIBBBBB", 1_000_000, 100, 8, 0, 0, 0, 0)  # fits to 152 x 0
    head = b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", wide)
    files["png-1000000x100-empty-idat.png"] = head + png_chunk(b"IDAT", b"") + png_chunk(b"IEND", b"")
    first_row = zlib.compress(bytes(1_000_001), 9)
    files["png-1000000x100-cut-mid-idat.png"] = (head + png_chunk(b"IDAT", first_row))[:len(head) + 8 + len(first_row) // 2]
    text = png_chunk(b"tEXt", b"Comment\0hello")
    gamma = png_chunk(b"gAMA", struct.pack(">I", 100000))
    files["png-ancillary-bad-crc-loads.png"] = small[:33] + text[:-1] + b"?" + gamma[:-1] + b"?" + small[33:]
    idat = small.index(b"IDAT")
    crc_at = idat + 4 + struct.unpack(">I", small[idat - 4:idat])[0]
    files["png-idat-bad-crc-fails.png"] = small[:crc_at] + bytes([small[crc_at] ^ 0xFF]) + small[crc_at + 1:]


def attack_png_classes(files):
    """PNG files every common reader opens, made the ways few writers make them, and claims that
    cost: palettes longer than the bit depth indexes, impossible chromaticities, IDAT chunks
    that lie or end oddly, gigapixel pictures of zeros in each of the reader's slow paths."""
    def png_of(width, height, depth, colour_type, before, idat, interlace=0):
        ihdr = struct.pack(">IIBBBBB", width, height, depth, colour_type, 0, 0, interlace)
        return b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", ihdr) + before + idat + png_chunk(b"IEND", b"")

    def zeros(row_bytes, rows, filter_type=0, byte=0):  # rows of one byte value, zero unless told
        packer = zlib.compressobj(9)
        row = bytes([filter_type]) + bytes([byte]) * row_bytes
        return b"".join(packer.compress(row * 64) for _ in range(rows // 64)) + packer.compress(row * (rows % 64)) + packer.flush()

    four = png_chunk(b"PLTE", b"\xff\0\0\0\xff\0\0\0\xff\x10\x20\x30")
    files["png-1bit-palette-of-4-trns-of-4-opaque.png"] = png_of(
        16, 16, 1, 3, four + png_chunk(b"tRNS", b"\x80" * 4), png_chunk(b"IDAT", zlib.compress(b"\0\xff\xff" * 16)))
    rows = zlib.compress(b"".join(b"\0" + bytes((x * 7 + y) & 0xFF for x in range(120)) for y in range(30)))
    chrm = struct.pack(">8I", 31270, 32900, 64000, 33000, 30000, 60000, 15000, 90000)
    files["png-chrm-blue-past-the-locus.png"] = png_of(
        40, 30, 8, 2, png_chunk(b"cHRM", chrm) + png_chunk(b"gAMA", struct.pack(">I", 100000)), png_chunk(b"IDAT", rows))
    raw = zlib.compressobj(9, zlib.DEFLATED, -15)
    deflated = raw.compress(zlib.decompress(rows)) + raw.flush()
    files["png-zlib-window-256-bytes-loads.png"] = png_of(40, 30, 8, 2, b"", png_chunk(b"IDAT", b"\x08\x1d" + deflated))
    files["png-idat-not-contiguous-fails.png"] = png_of(
        40, 30, 8, 2, b"", png_chunk(b"IDAT", rows[:50]) + png_chunk(b"tEXt", b"a\0b") + png_chunk(b"IDAT", rows[50:]))
    files["png-critical-chunk-after-idat-loads.png"] = png_of(40, 30, 8, 2, b"", png_chunk(b"IDAT", rows) + png_chunk(b"CRIT", b"x"))
    files["png-idat-length-past-end-loads.png"] = png_of(40, 30, 8, 2, b"", b"")[:-12] + struct.pack(">I", len(rows) + 999) + b"IDAT" + rows
    files["png-stream-goes-on-256mib-past-rows.png"] = png_of(
        40, 30, 8, 2, b"", png_chunk(b"IDAT", zlib.compress(zlib.decompress(rows) + bytes(256 << 20), 9)))
    profile = png_chunk(b"iCCP", b"icc\0\0" + zlib.compress(b"x" * 1000))
    files["png-100000-iccp-chunks.png"] = png_of(40, 30, 8, 2, profile * 100_000, png_chunk(b"IDAT", rows))
    side = 31622  # a gigapixel, the most the size bound lets through
    grays = png_chunk(b"PLTE", bytes(i // 3 for i in range(768)))
    files["png-gigapixel-palette-zero-bomb.png"] = png_of(side, side, 8, 3, grays, png_chunk(b"IDAT", zeros(side, side)))
    passes = sum(len(range(y0, side, dy)) * (1 + (len(range(x0, side, dx)) + 7) // 8) for x0, y0, dx, dy in
                 ((0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)))
    files["png-gigapixel-1bit-interlaced-zero-bomb.png"] = png_of(
        side, side, 1, 0, b"", png_chunk(b"IDAT", zlib.compress(bytes(passes), 9)), interlace=1)
    files["png-gigapixel-rgb-paeth-zero-bomb.png"] = png_of(side, side, 8, 2, b"", png_chunk(b"IDAT", zeros(3 * side, side, 4)))
    # Rows that are not zeros: every sample really there to unfilter, 3 GB of them.
    files["png-gigapixel-rgb-paeth-ones-bomb.png"] = png_of(side, side, 8, 2, b"", png_chunk(b"IDAT", zeros(3 * side, side, 4, 1)))


def png_tail_classes(files):
    """Pictures of 32 MiB of rows and more, so the stream's last part is inflated on a third
    thread from a block found near its end: mostly flat rows, their last part and 1.25 MiB more past
    them one letter in four, Z_RLE (about 1.9 MB). Where the tail starts so near the rows' end that
    its first fill runs past them: a cut just past the rows, or a bad CRC on the last chunk, must load
    as with one inflater (what lies past the rows costs the picture nothing); a cut just before
    their end must fail alike."""
    width, flat, lettered = 4000, 2300, 700
    row = 3 * width + 1
    shares = bytes(range(ord("a"), ord("a") + 4)) * 16 + b"a" * 192  # "a" three times in four
    noise = random.Random(11).randbytes(lettered * row + (5 << 18)).translate(shares)
    rows = bytes(flat * row) + b"".join(b"\0" + noise[y * row + 1:(y + 1) * row] for y in range(lettered))
    packer = zlib.compressobj(6, zlib.DEFLATED, 15, 8, zlib.Z_RLE)
    head = packer.compress(rows) + packer.flush(zlib.Z_SYNC_FLUSH)
    data = head + packer.compress(noise[-(5 << 18):]) + packer.flush()
    ihdr = struct.pack(">IIBBBBB", width, flat + lettered, 8, 2, 0, 0, 0)
    start = b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", ihdr)
    chunks = [png_chunk(b"IDAT", data[at:at + 8192]) for at in range(0, len(data), 8192)]
    whole = start + b"".join(chunks) + png_chunk(b"IEND", b"")

    def file_offset(at):  # of byte `at` of the image data, in 8 KiB chunks
        return len(start) + (at // 8192) * (8192 + 12) + 8 + at % 8192

    files["png-tail-stream-past-rows-loads.png"] = whole
    files["png-tail-cut-3000-bytes-past-rows-loads.png"] = whole[:file_offset(len(head) + 3000)]
    files["png-tail-cut-3000-bytes-before-rows-end-fails.png"] = whole[:file_offset(len(head) - 3000)]
    last = bytearray(whole)
    last[len(whole) - 13] ^= 0xFF  # the last IDAT chunk's CRC, before IEND
    files["png-tail-bad-last-crc-1.25mib-past-rows-loads.png"] = bytes(last)


def split_seed():
    """A baseline 3656 x 2744 JPEG of light noise (about 2 MiB of scan data): its DC image covers
    the box three times, so its one scan is walked on two cores from the middle of the data."""
    width, height = 3656, 2744
    pixels = bytes((byte & 31) + 96 for byte in random.Random(7).randbytes(width * height * 3))
    ppm = b"P6\n%d %d\n255\n" % (width, height) + pixels
    return subprocess.run(["cjpeg", "-quality", "85"], input=ppm, check=True, capture_output=True).stdout


def with_size(jpeg, width, height):
    """The file with its frame size patched."""
    frame = jpeg.index(b"\xff\xc0")
    return jpeg[:frame + 5] + struct.pack(">HH", height, width) + jpeg[frame + 9:]


def split_parts(jpeg):
    """(headers up to the scan's data, the data without EOI)."""
    sos = jpeg.index(b"\xff\xda")
    start = sos + 2 + struct.unpack(">H", jpeg[sos + 2:sos + 4])[0]
    return jpeg[:start], jpeg[start:-2]


def jpeg_split_classes(files):
    """Baseline scans walked from the middle of their data by a second thread: the middle at FF,
    FF 00, a marker or fill; data that never falls into step; runs of FF; claims far past the data."""
    head, data = split_parts(split_seed())
    eoi = b"\xff\xd9"

    def at_middle(put):  # `put` over the data where the second thread starts
        at = (len(data) + 2) // 2
        return head + data[:at] + put + data[at + len(put):] + eoi

    files["jpeg-split-31600x31600-claimed-2mib-data.jpg"] = with_size(head, 31600, 31600) + data + eoi
    files["jpeg-split-3mib-of-zero-bits.jpg"] = head + bytes(3 << 20) + eoi
    files["jpeg-split-3mib-of-one-bits.jpg"] = head + b"\xff\x00" * (3 << 19) + eoi
    files["jpeg-split-3mib-of-random-bytes.jpg"] = head + random_bytes(3 << 20) + eoi
    files["jpeg-split-middle-at-ff00.jpg"] = at_middle(b"\xff\x00" * 8)
    files["jpeg-split-middle-at-rst0.jpg"] = at_middle(b"\xff\xd0")
    files["jpeg-split-middle-at-eoi.jpg"] = at_middle(eoi)
    files["jpeg-split-middle-at-fill-then-eoi.jpg"] = at_middle(b"\xff" * 64 + b"\xd9")
    files["jpeg-split-dnl-at-middle.jpg"] = at_middle(b"\xff\xdc\x00\x04\x0a\xb8")
    files["jpeg-split-dnl-after-data.jpg"] = head + data + b"\xff\xdc\x00\x04\x0a\xb8" + eoi
    files["jpeg-split-height-0-dnl.jpg"] = with_size(head, 3656, 0) + data + b"\xff\xdc\x00\x04\x0a\xb8" + eoi
    files["jpeg-split-data-ends-after-middle.jpg"] = head + data[:len(data) // 2 + 16]
    files["jpeg-split-4mib-of-fill-at-middle.jpg"] = at_middle(b"\xff" * ((4 << 20) - 64) + b"\x00")
    files["jpeg-split-8mib-of-ff-after-sos.jpg"] = head + b"\xff" * (8 << 20)
    files["jpeg-split-5mib-of-data-after-the-picture.jpg"] = head + data + data[:1 << 20] * 5 + eoi


def random_bytes(count):
    return random.Random(3).randbytes(count)


def jpeg_split_sparse(folder):
    """A baseline frame's headers, then gigabytes of zeros (sparse): zero bits are valid codes."""
    head, _ = split_parts(split_seed())
    sparse(os.path.join(folder, "jpeg-split-4gib-of-zeros.jpg"), head, 4 << 30)
    sparse(os.path.join(folder, "jpeg-split-31600-square-4gib-of-zeros.jpg"), with_size(head, 31600, 31600), 4 << 30)


def huffman_segment(kind_slot, counts, symbols):
    """A DHT segment of one table: its class and slot byte, the 16 counts, the symbols."""
    body = bytes([kind_slot]) + bytes(counts) + bytes(symbols)
    return b"\xff\xc4" + struct.pack(">H", len(body) + 2) + body


def gray_baseline_head(width, height, ac_counts, ac_symbols):
    """A gray baseline frame's headers up to its scan's data: DC sizes 0 and 1 at codes 0 and 10,
    the AC table given."""
    frame = struct.pack(">BHHB", 8, height, width, 1) + b"\x01\x11\x00"
    return (b"\xff\xd8" + b"\xff\xdb\x00\x43\x00" + bytes([1] * 64)
            + b"\xff\xc0" + struct.pack(">H", len(frame) + 2) + frame
            + huffman_segment(0x00, [1, 1] + [0] * 14, [0, 1])
            + huffman_segment(0x10, ac_counts, ac_symbols)
            + b"\xff\xda\x00\x08\x01\x01\x00\x00\x3f\x00")


def ac_skip_classes(files):
    """Baseline scans large enough to be walked for their DC values, whose AC codes are passed
    over several at a time from a table of short prefixes: the zero code a coefficient whose
    magnitude bits run past the prefix; sixteen zeros as the 1-bit zero code; every code 16 bits
    long, blocks carried past their 63rd coefficient; tables redefined between scans."""
    width, height = 3656, 2744
    blocks = ((width + 7) // 8) * ((height + 7) // 8)
    others = [s for s in [0xF0, 0x00] + [r << 4 | z for r in range(16) for z in range(1, 11)] if s != 0xFA]
    long_magnitude = gray_baseline_head(width, height, [0, 0, 0, 1, 6, 8, 10, 20, 30, 30, 24, 20, 8, 3, 1, 1],
                                        [0xFA] + others)
    # Zero bits: the DC size 0, then four codes of 15 zeros and a coefficient, each 14 bits, a block.
    files["jpeg-ac-zero-code-with-10-magnitude-bits-2mib-of-zero-bits-loads.jpg"] = (
        long_magnitude + bytes(2 << 20) + b"\xff\xd9")
    zrl_first = [0xF0] + [s for s in others + [0xFA] if s != 0xF0]
    zrl = gray_baseline_head(width, height, [1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 0, 1, 0, 0, 151], zrl_first)
    files["jpeg-ac-1-bit-zrl-zero-bits-loads.jpg"] = zrl + bytes(blocks) + b"\xff\xd9"
    # Every code 16 bits; a block: DC code 0, then four sixteen-zeros codes (past coefficient 63):
    # 65 bits, eight blocks in 65 bytes.
    long_codes = gray_baseline_head(width, height, [0] * 15 + [162], [0xF0] + [s for s in others if s != 0xF0] + [0xFA])
    bits = ("0" + "0" * 16 * 4) * 8
    eight = int(bits, 2).to_bytes(len(bits) // 8, "big")
    files["jpeg-ac-16-bit-codes-blocks-past-63-loads.jpg"] = long_codes + eight * (blocks // 8 + 1) + b"\xff\xd9"
    # One scan a component, each after a DHT of its own optimised tables.
    pixels = bytes((byte & 63) + 64 for byte in random.Random(27).randbytes(width * height * 3))
    with tempfile.TemporaryDirectory() as work:
        script = os.path.join(work, "scans.txt")
        with open(script, "w") as out:
            out.write("0: 0 63 0 0;\n1: 0 63 0 0;\n2: 0 63 0 0;\n")
        files["jpeg-ac-tables-redefined-between-scans-loads.jpg"] = subprocess.run(
            ["cjpeg", "-optimize", "-sample", "1x1", "-scans", script],
            input=b"P6\n%d %d\n255\n" % (width, height) + pixels, check=True, capture_output=True).stdout


def main(folder):
    os.makedirs(folder, exist_ok=True)
    files = {}
    with tempfile.TemporaryDirectory() as work:
        seed = jpeg_seed(work, cmyk=False)
        cmyk = jpeg_seed(work, cmyk=True)
        baseline = jpeg_seed(work, cmyk=False, progressive=False)
    files["progressive-65500x65500-empty-scan.jpg"] = progressive_claiming(seed, 65500, 65500)
    files["progressive-30000x30000-empty-scan.jpg"] = progressive_claiming(seed, 30000, 30000)
    files["progressive-cmyk-30000x30000.jpg"] = progressive_claiming(cmyk, 30000, 30000)
    files["progressive-5000-scans.jpg"] = many_scans(seed, 5000)
    files["progressive-20000-scans.jpg"] = many_scans(seed, 20000)
    raw = b"\0" * 16
    files["tiff-width-2e9.tif"] = tiff(2_000_000_000, 1, 1, 1, raw, 1)
    files["tiff-width-4e8.tif"] = tiff(400_000_000, 1, 1, 1, raw, 1)
    files["tiff-100000x100000-one-deflate-blob.tif"] = tiff(
        100_000, 100_000, 4000, 25, zlib.compress(b"\0" * 100_000 * 25, 9), 8)
    files["tiff-30000x30000-one-deflate-blob.tif"] = tiff(
        30_000, 30_000, 1875, 16, zlib.compress(b"\0" * 30_000 * 16, 9), 8)
    files["tiff-10000-pages.tif"] = tiff(2, 2, 1, 2, b"\0" * 4, 1, pages=10_000)
    big_png = png(4000, 4000, 8, 0, (b"\x80" * 4000 for _ in range(4000)))
    files["ico-1000-entries-one-4000x4000-png.ico"] = ico_all_pointing_at(big_png, 1000)
    files["icns-100-entries-4000x4000-png.icns"] = icns_with(big_png, 100)
    files["gif-16384x16384-image-on-1x1-screen.gif"] = gif((1, 1), (16384, 16384))
    files["gif-0x0-first-image.gif"] = gif((10, 10), (0, 0))
    files["png-268mp-1bit-white.png"] = png(14_000, 19_200, 1, 0, (b"\xff" * 1750 for _ in range(19_200)))
    files["png-width-2147483647.png"] = png(2_147_483_647, 1, 8, 0, [])
    files["png-truncated-100000x100000.png"] = png(100_000, 100_000, 8, 0, [])[:-12]
    files["bmp-100000x100000-few-bytes.bmp"] = (b"BM" + struct.pack("<IHHI", 70, 0, 0, 54)
                                                + struct.pack("<IiiHHIIiiII", 40, 100_000, 100_000, 1, 24,
                                                              0, 0, 2835, 2835, 0, 0) + b"\0" * 16)
    files["ppm-100000x100000-few-bytes.ppm"] = b"P6\n100000 100000\n255\n" + b"\0" * 16
    files["jpeg-baseline-65000x15000-few-bytes.jpg"] = baseline_claiming(baseline, 65000, 15000)
    files["jpeg-3000-table-sets.jpg"] = tables_repeated(baseline, 3000)
    bomb = zeros_deflated(64)
    files["png-ztxt-64mib.png"] = png_with_chunk(b"zTXt", b"Comment\0\0" + bomb)
    files["png-iccp-64mib.png"] = png_with_chunk(b"iCCP", b"icc\0\0" + bomb)
    files["png-30000x30000-zero-deflate-bomb.png"] = png(30_000, 30_000, 8, 0, (b"\0" * 30_000 for _ in range(30_000)))
    files["tiff-tiles-65535x65535.tif"] = tiff_gray(100, 100, {273: None, 278: None, 279: None, 322: (4, 1, 65535),
                                                              323: (4, 1, 65535), 324: (4, 1, 8), 325: (4, 1, 16)}, raw)
    files["tiff-strip-byte-count-past-end.tif"] = tiff_gray(20_000, 20_000, {279: (4, 1, 0xFFFFFF00)}, raw)
    files["tiff-planar-16bit-999000x1000.tif"] = tiff_gray(999_000, 1000, {
        258: (3, 3, struct.pack("<3H", 16, 16, 16)), 262: (3, 1, 2), 273: (4, 3, struct.pack("<3I", 8, 8, 8)),
        277: (3, 1, 3), 279: (4, 3, struct.pack("<3I", 16, 16, 16)), 284: (3, 1, 2)}, raw)
    files["bmp-height-int-min.bmp"] = bmp(16, -2**31, 24, 0, b"\0" * 64)
    grays = b"".join(bytes([i, i, i, 0]) for i in range(256))
    files["bmp-rle8-30000x30000-deltas.bmp"] = bmp(30_000, 30_000, 8, 1, b"\0\2\xff\xff" * 200 + b"\0\1", grays)
    files["pgm-plain-65535-999999x1000-tiny.pgm"] = b"P2\n999999 1000\n65535\n" + b"65535 0 1\n" * 10
    dib = struct.pack("<IiiHHIIiiII", 40, 65535, 2 * 65535, 1, 32, 0, 0, 0, 0, 0, 0) + b"\0" * 64
    files["ico-entry-dib-65535x65535.ico"] = (struct.pack("<HHHBBBBHHII", 0, 1, 1, 32, 32, 0, 0, 1, 32, len(dib), 22)
                                              + dib)
    small = png(4, 3, 8, 0, (b"\x10\x20\x30\x40" for _ in range(3)))
    files["icns-element-length-past-end.icns"] = (b"icns" + struct.pack(">I", 16 + len(small)) + b"ic08"
                                                  + struct.pack(">I", 0x7FFFFFF0) + small)
    files["gif-65535x65535-screen-1x1-image.gif"] = gif((65535, 65535), (1, 1))
    tiff_classes(files)
    jpeg_classes(files)
    icon_gif_xpm_classes(files)
    attack_icon_gif_xpm_classes(files)
    icon_gif_xpm_sparse(folder)
    png_classes(files, folder)
    attack_jpeg_tiff_classes(files)
    attack_icon_gif_xpm_sparse(folder)
    attack_png_classes(files)
    jpeg_split_classes(files)
    png_tail_classes(files)
    ac_skip_classes(files)
    for name, data in files.items():
        with open(os.path.join(folder, name), "wb") as out:
            out.write(data)
    jpeg_sparse_files(folder)
    jpeg_split_sparse(folder)
    with open(os.path.join(os.fsencode(folder), b"caf\xe9-not-utf8.png"), "wb") as out:
        out.write(png(4, 3, 8, 0, (b"\x10\x20\x30\x40" for _ in range(3))))
    fifo = os.path.join(folder, "fifo.jpg")
    if not os.path.exists(fifo):
        os.mkfifo(fifo)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "bench/hostile")
