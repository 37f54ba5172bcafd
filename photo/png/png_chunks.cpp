#include "png/png_chunks.h"

#include "core/limits.h"
#include "png/png_failures.h"
#include "png/png_inflate.h"

#include <string>

namespace velmora::photo::png {

namespace {

constexpr std::uint32_t kMaxChunkLength = 0x7FFFFFFF;

bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The chunk's data (at most a few hundred bytes: IHDR, PLTE) and whether its CRC is right.
bool readSmallChunk(ByteReader &in, const ChunkHead &chunk, std::uint8_t *data)
{
    in.read(data, chunk.length);
    std::uint32_t crc = Crc32(0, reinterpret_cast<const std::uint8_t *>(chunk.type.data()), 4);
    crc = Crc32(crc, data, chunk.length);
    return in.be32() == crc;
}

void checkDepth(int depth, int colourType)
{
    static constexpr int kDepths[7] = {0b11111, 0, 0b11000, 0b01111, 0b11000, 0, 0b11000}; // bits for 1 2 4 8 16
    if (colourType < 0 || colourType > 6 || kDepths[colourType] == 0)
        Fail(kBadColourType, {std::to_string(colourType)});
    const int bit = depth == 1 ? 0 : depth == 2 ? 1 : depth == 4 ? 2 : depth == 8 ? 3 : depth == 16 ? 4 : -1;
    if (bit < 0 || (kDepths[colourType] >> bit & 1) == 0)
        Fail(kBadBitDepth, {std::to_string(depth), std::to_string(colourType)});
}

void readIhdr(ByteReader &in, const ChunkHead &chunk, Header &h)
{
    if (!chunk.is("IHDR"))
        Fail(kMissingIhdr);
    if (chunk.length != 13)
        Fail(kBadIhdrLength);
    std::uint8_t d[13];
    if (!readSmallChunk(in, chunk, d))
        Fail(kCrcError, {"IHDR"});
    h.width = Be32(d);
    h.height = Be32(d + 4);
    limits::CheckPictureSize(h.width, h.height);
    h.depth = d[8];
    h.colourType = d[9];
    checkDepth(h.depth, h.colourType);
    if (d[10] != 0)
        Fail(kBadCompression, {std::to_string(d[10])});
    if (d[11] != 0)
        Fail(kBadFilterMethod, {std::to_string(d[11])});
    if (d[12] > 1)
        Fail(kBadInterlace, {std::to_string(d[12])});
    h.interlaced = d[12] == 1;
}

void readPalette(ByteReader &in, const ChunkHead &chunk, Header &h)
{
    if (chunk.length % 3 != 0 || chunk.length == 0 || chunk.length > 768) {
        if (h.colourType == 3)
            Fail(kBadPalette);
        in.skip(std::int64_t(chunk.length) + 4); // only a suggestion for an RGB picture
        return;
    }
    std::uint8_t entries[768];
    const bool crcRight = readSmallChunk(in, chunk, entries);
    if (!crcRight)
        Fail(kCrcError, {"PLTE"});
    // Gray pictures have no use for a palette; an RGB one only suggests one.
    // Entries past what the bit depth can index are dropped, as libpng drops them: a tRNS
    // longer than the entries kept is then no tRNS, there as in every reader built on it.
    if (h.colourType == 3) {
        h.colours = std::min(int(chunk.length / 3), 1 << h.depth);
        std::memcpy(h.palette.data(), entries, std::size_t(h.colours) * 3);
    }
}

} // namespace

ChunkHead ReadChunkHead(ByteReader &in)
{
    ChunkHead chunk;
    chunk.length = in.be32();
    in.read(chunk.type.data(), 4);
    if (!std::all_of(chunk.type.begin(), chunk.type.begin() + 4, isLetter))
        Fail(kBadChunkType);
    if (chunk.length > kMaxChunkLength)
        Fail(kChunkTooLong, {chunk.type.data()});
    return chunk;
}

Header ReadHeader(ByteReader &in)
{
    std::uint8_t signature[8];
    if (in.readSome(signature, 8) != 8 || std::memcmp(signature, "\x89PNG\r\n\x1a\n", 8) != 0)
        Fail(kNotPng);
    Header h;
    readIhdr(in, ReadChunkHead(in), h);
    for (;;) {
        const ChunkHead chunk = ReadChunkHead(in);
        if (chunk.is("IDAT")) {
            if (h.colourType == 3 && h.colours == 0)
                Fail(kMissingPalette);
            h.firstIdatLength = chunk.length;
            SettleColour(h);
            return h;
        }
        if (chunk.is("IEND"))
            Fail(kNoImageData);
        if (chunk.is("IHDR"))
            Fail(kIhdrOutOfPlace);
        if (chunk.is("PLTE"))
            readPalette(in, chunk, h);
        else if (chunk.critical())
            Fail(kUnknownCritical, {chunk.type.data()});
        else
            ReadAncillary(in, chunk, h);
    }
}

} // namespace velmora::photo::png
