#include "bmp/bmp_header.h"

#include "bmp/bmp_failures.h"
#include "core/byte_reader.h"
#include "core/limits.h"

namespace velmora::photo::bmp {

namespace {

constexpr std::uint32_t kCore = 12; // OS/2 1.x: 16-bit sizes, 3-byte palette entries
constexpr std::uint32_t kInfo = 40; // Windows 3: masks, if any, follow the header
constexpr std::uint32_t kLargest = 124;

bool knownHeaderSize(std::uint32_t size)
{
    for (std::uint32_t known : {12u, 16u, 40u, 52u, 56u, 64u, 108u, 124u}) {
        if (size == known)
            return true;
    }
    return false;
}

bool isOs2Version2(std::uint32_t size) { return size == 16 || size == 64; }

bool withMasks(std::uint32_t compression) { return compression == kBitfields || compression == kAlphaBitfields; }

bool supported(int bits, std::uint32_t compression)
{
    switch (compression) {
    case kRgb: return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
    case kRle8: return bits == 8;
    case kRle4: return bits == 4;
    case kBitfields:
    case kAlphaBitfields: return bits == 16 || bits == 32;
    default: return false;
    }
}

// The file header and as much of the info header as the largest kind holds.
struct RawHeaders {
    std::uint8_t bytes[14 + kLargest] = {};
    std::int64_t got = 0;
    std::uint32_t infoSize = 0;
    std::int64_t base = 0; // the file offset that bytes[0] stands for
    const std::uint8_t *info() const { return bytes + 14; }
};

RawHeaders readRaw(const SourceFile &file)
{
    RawHeaders raw;
    raw.got = file.readAt(0, raw.bytes, sizeof raw.bytes);
    if (raw.got < 18 || raw.bytes[0] != 'B' || raw.bytes[1] != 'M')
        Fail(kNotBmp);
    raw.infoSize = Le32(raw.bytes + 14);
    if (!knownHeaderSize(raw.infoSize))
        Fail(kHeaderSize);
    return raw;
}

// An icon entry's info header, placed where a file header would leave it.
RawHeaders readRawDib(const SourceFile &file, std::int64_t offset, std::int64_t length)
{
    RawHeaders raw;
    raw.base = offset - 14;
    raw.got = 14 + file.readAt(offset, raw.bytes + 14, std::min<std::int64_t>(length, kLargest));
    if (raw.got < 18)
        Fail(kHeaderCut);
    raw.infoSize = Le32(raw.bytes + 14);
    return raw;
}

// Size, depth and compression; the count of palette colours it declares (0: all of them).
std::uint32_t readGeometry(const RawHeaders &raw, Header &header)
{
    const std::uint8_t *info = raw.info();
    header.dataOffset = Le32(raw.bytes + 10);
    if (raw.infoSize == kCore) {
        header.width = Le16(info + 4);
        header.height = Le16(info + 6);
        header.bits = int(Le16(info + 10));
        return 0;
    }
    header.width = std::int32_t(Le32(info + 4));
    header.height = std::int32_t(Le32(info + 8));
    header.bits = int(Le16(info + 14));
    header.compression = raw.infoSize > 16 ? Le32(info + 16) : kRgb;
    return raw.infoSize > 16 ? Le32(info + 32) : 0;
}

void checkKind(const RawHeaders &raw, Header &header)
{
    const int maskBytes = header.compression == kAlphaBitfields ? 16 : 12;
    if (raw.got < 14 + std::int64_t(raw.infoSize) + (raw.infoSize == kInfo && withMasks(header.compression) ? maskBytes : 0))
        Fail(kHeaderCut);
    // OS/2 2.x numbers Huffman and 24-bit run lengths where Windows has its bit fields.
    if (!supported(header.bits, header.compression) || (isOs2Version2(raw.infoSize) && header.compression > kRle4))
        Fail(kUnsupported);
    header.topDown = header.height < 0;
    header.height = header.topDown ? -header.height : header.height;
    limits::CheckPictureSize(header.width, header.height);
}

void readMasks(const RawHeaders &raw, Header &header)
{
    if (!withMasks(header.compression)) {
        header.masks = header.bits == 16 ? std::array<std::uint32_t, 4>{0x7C00, 0x03E0, 0x001F, 0}
                                         : std::array<std::uint32_t, 4>{0xFF0000, 0xFF00, 0xFF, 0};
        return;
    }
    // The masks stand right after a 40-byte header, or inside a larger one, at the same place.
    const bool alpha = raw.infoSize >= 56 || header.compression == kAlphaBitfields;
    for (int c = 0; c < (alpha ? 4 : 3); ++c)
        header.masks[size_t(c)] = Le32(raw.info() + 40 + 4 * c);
}

// Palette entries are blue, green, red (and a reserved byte unless the header is OS/2 1.x).
void readPalette(const SourceFile &file, const RawHeaders &raw, Header &header, std::uint32_t colours)
{
    if (header.bits > 8)
        return;
    const std::int64_t count = colours == 0 ? std::int64_t(1) << header.bits : colours;
    if (count > 256)
        Fail(kPaletteTooLarge);
    const std::int64_t entrySize = raw.infoSize == kCore ? 3 : 4;
    std::int64_t offset = raw.base + 14 + raw.infoSize;
    if (raw.infoSize == kInfo)
        offset += header.compression == kBitfields ? 12 : header.compression == kAlphaBitfields ? 16 : 0;
    std::uint8_t entries[256 * 4];
    if (offset + count * entrySize > header.dataEnd || file.readAt(offset, entries, count * entrySize) != count * entrySize)
        Fail(kPaletteCut);
    for (std::int64_t i = 0; i < count; ++i) {
        const std::uint8_t *entry = entries + i * entrySize;
        header.palette[size_t(i)] = {entry[2], entry[1], entry[0]};
    }
}

} // namespace

Header ReadHeader(const SourceFile &file)
{
    const RawHeaders raw = readRaw(file);
    Header header;
    header.dataEnd = file.size();
    const std::uint32_t colours = readGeometry(raw, header);
    checkKind(raw, header);
    readMasks(raw, header);
    readPalette(file, raw, header, colours);
    if (header.dataOffset >= file.size())
        Fail(kDataPastEnd);
    return header;
}

Header ReadDibHeader(const SourceFile &file, std::int64_t offset, std::int64_t length)
{
    const RawHeaders raw = readRawDib(file, offset, length);
    Header header;
    header.dataEnd = offset + std::min<std::int64_t>(length, file.size() - offset);
    const std::uint32_t colours = readGeometry(raw, header);
    // The colour rows and the mask below them, each of the icon's own height.
    header.height = header.height < 0 ? -(-header.height / 2) : header.height / 2;
    limits::CheckPictureSize(header.width, std::abs(header.height));
    if (header.compression != kRgb && header.compression != kBitfields)
        Fail(kUnsupported);
    if (!knownHeaderSize(raw.infoSize))
        Fail(kHeaderSize);
    checkKind(raw, header);
    readMasks(raw, header);
    readPalette(file, raw, header, colours);
    const std::int64_t entrySize = raw.infoSize == kCore ? 3 : 4;
    const std::int64_t paletteBytes = header.bits > 8 ? 0 : (colours == 0 ? std::int64_t(1) << header.bits : colours) * entrySize;
    const std::int64_t masks = raw.infoSize == kInfo && header.compression == kBitfields ? 12 : 0;
    header.dataOffset = offset + raw.infoSize + masks + paletteBytes;
    const std::int64_t stride = (header.width * header.bits + 31) / 32 * 4;
    header.maskOffset = header.dataOffset + stride * header.height;
    header.rgbaRows = true;
    return header;
}

} // namespace velmora::photo::bmp
