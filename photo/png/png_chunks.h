// The walk over a PNG's chunks up to its image data: the signature, IHDR (checked), PLTE, and
// the ancillary chunks that change the box picture (tRNS; iCCP, sRGB, gAMA, cHRM; eXIf). Every
// other ancillary chunk is skipped by seeking, never read, however long it says it is.
// A critical chunk with a bad CRC fails the load; an ancillary one is ignored.
//   ReadHeader(in) on "\x89PNG\r\n\x1a\n" IHDR(300 x 200, 8-bit RGB) tEXt IDAT ...
//     -> Header{300, 200, depth 8, colour type 2}, `in` at the first IDAT's data
//   ReadHeader(in) on "GIF89a..." -> "Not a PNG file"
#pragma once

#include "core/box_fit.h"
#include "core/byte_reader.h"
#include "core/colour.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <cstdint>
#include <vector>

namespace velmora::photo::png {

struct ChunkHead {
    std::uint32_t length = 0;
    std::array<char, 5> type{};         // four letters and a NUL
    bool is(const char *name) const { return std::memcmp(type.data(), name, 4) == 0; }
    bool critical() const { return type[0] >= 'A' && type[0] <= 'Z'; }
};

struct Header {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int depth = 8;
    int colourType = 0; // 0 gray, 2 RGB, 3 palette, 4 gray + alpha, 6 RGBA
    bool interlaced = false;
    std::array<std::uint8_t, 256 * 3> palette{};
    int colours = 0;
    // tRNS: palette alphas, or the one transparent gray (or RGB) value, as stored (16 bits).
    std::array<std::uint8_t, 256> alphas{};
    int alphaCount = 0;
    bool hasTransparentColour = false;
    std::array<std::uint16_t, 3> transparentColour{};
    Turn turn = kUpright;
    ColourTags colour;
    bool impossibleChromaticities = false; // a cHRM no colour space has: it and gAMA are dropped
    unsigned kept = 0; // the kinds of ancillary chunk already taken, one bit each (png_ancillary.cpp)
    std::uint32_t firstIdatLength = 0; // the reader is left at this IDAT's data

    int samples() const { return colourType == 2 ? 3 : colourType == 4 ? 2 : colourType == 6 ? 4 : 1; }
    // Bytes of one pixel, at least 1: how far back the row filters look.
    std::size_t filterStep() const { return std::max<std::size_t>(1, std::size_t(samples() * depth) / 8); }
    // The filtered bytes of a row of `pixels` pixels, without its filter byte.
    std::uint64_t rowBytes(std::uint64_t pixels) const { return (pixels * std::uint64_t(samples() * depth) + 7) / 8; }
};

// Reads the signature and the chunks before the first IDAT.
Header ReadHeader(ByteReader &in);

// A chunk's length and type, both checked.
ChunkHead ReadChunkHead(ByteReader &in);

// tRNS, iCCP, sRGB, gAMA, cHRM, eXIf into `header` (png_ancillary.cpp), the first sound one of
// each kind; any other chunk, a later one of a kind, or one too long to be real, is skipped.
// `in` is at the chunk's data; left after its CRC.
void ReadAncillary(ByteReader &in, const ChunkHead &chunk, Header &header);

// After the walk: gAMA 1/2.2 (with sRGB's cHRM, or none) is taken as sRGB; an impossible cHRM
// drops gAMA and cHRM alike, as libpng does, so the colours show as stored.
void SettleColour(Header &header);

} // namespace velmora::photo::png
