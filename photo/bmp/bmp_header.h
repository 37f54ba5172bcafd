// The headers of a Windows or OS/2 bitmap, read and checked.
//
// The 14-byte file header, then an info header of 12 (OS/2 1.x core), 16 or 64 (OS/2 2.x), 40
// (Windows 3), 52/56 (with masks), 108 (V4) or 124 (V5) bytes. Every size, offset and count is
// checked against the file's size before it is used:
//   a 40-byte header claiming 4000 x 3000 at 24 bits in a 36 MB file -> read
//   the same header in a 60-byte file                                -> bmp::kCutShort
// A palette index past the file's palette shows black (the palette is padded to 256 entries).
#pragma once

#include "core/source_file.h"

#include <array>
#include <cstdint>

namespace velmora::photo::bmp {

enum Compression : std::uint32_t { kRgb = 0, kRle8 = 1, kRle4 = 2, kBitfields = 3, kAlphaBitfields = 6 };

struct Header {
    std::int64_t width = 0;
    std::int64_t height = 0;
    bool topDown = false; // a negative height: the first row in the file is the top one
    int bits = 0;
    std::uint32_t compression = kRgb;
    std::array<std::uint32_t, 4> masks{}; // red, green, blue, alpha for 16 and 32 bits
    std::array<std::array<std::uint8_t, 3>, 256> palette{}; // RGB
    std::int64_t dataOffset = 0;
    std::int64_t dataEnd = 0;     // where the bitmap's bytes end: the file's end, or an icon entry's
    std::int64_t maskOffset = -1; // an icon entry's AND mask (1 bit a pixel, set: transparent); -1: none
    bool rgbaRows = false;        // rows go to the box as RGBA (alpha from the channel, the mask, or opaque)

    bool hasAlpha() const { return masks[3] != 0; }
    bool runLengths() const { return compression == kRle8 || compression == kRle4; }
    // The row of the stored (top-down) raster that the file's n-th row is.
    std::uint32_t storedRow(std::int64_t fileRow) const
    {
        return std::uint32_t(topDown ? fileRow : height - 1 - fileRow);
    }
};

// Reads and checks the headers, the masks and the palette. Raises EInvalidGraphic when the file
// is not a bitmap, is of a kind not read here, or claims more than it holds.
Header ReadHeader(const SourceFile &file);

// The same for a bitmap as an icon or cursor entry holds it, in [offset, offset + length): the
// info header first (no file header), a height that counts the AND mask too, then the palette,
// the colour rows and the mask. Uncompressed and bit-field entries only.
Header ReadDibHeader(const SourceFile &file, std::int64_t offset, std::int64_t length);

} // namespace velmora::photo::bmp
