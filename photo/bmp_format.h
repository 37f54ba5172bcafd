// Internal to the BMP reader: the headers of a Windows or OS/2 bitmap, read and checked, and the
// run-length coded pixel data streamed into the box.
//
// Header: the 14-byte file header, then an info header of 12 (OS/2 1.x core), 16 or 64 (OS/2
// 2.x), 40 (Windows 3), 52/56 (with masks), 108 (V4) or 124 (V5) bytes. Every size, offset and
// count is checked against the file's size before it is used:
//   a 40-byte header claiming 4000 x 3000 at 24 bits in a 36 MB file -> read
//   the same header in a 60-byte file                                -> "BMP pixel data is cut short"
// A palette index past the file's palette shows black (the palette is padded to 256 entries).
#pragma once

#include "box_picture.h"
#include "source_file.h"

#include <array>
#include <cstdint>

namespace velmora::detail::bmp {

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

    bool hasAlpha() const { return masks[3] != 0; }
    // The row of the stored (top-down) raster that the file's n-th row is.
    std::uint32_t storedRow(std::int64_t fileRow) const
    {
        return std::uint32_t(topDown ? fileRow : height - 1 - fileRow);
    }
};

[[noreturn]] void Damaged(const char *message);

// Reads and checks the headers, the masks and the palette. Raises EInvalidGraphic when the file
// is not a bitmap, is of a kind not read here, or claims more than it holds.
Header ReadHeader(const SourceFile &file);

// Decodes BI_RLE8 / BI_RLE4 data in file order, handing every completed row the box wants to
// the sampler (bottom-up files deliver their bottom row first). Pixels that the codes skip (a
// delta, an early end of line or of bitmap) take palette entry 0.
void ReadRunLengths(const SourceFile &file, const Header &header, BoxSampler &sampler);

} // namespace velmora::detail::bmp
