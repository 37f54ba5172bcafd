/*
 * Loads a BMP as a picture fitted to the caller's box. ReadBmp has ReadHeader parse and check the
 * headers, masks and palette, sizes a BoxSampler from the result, then sends the pixels through
 * ReadRunLengths or readRows. readRows fetches the rows the sampler wants and passes them through
 * RowConverter, which uses a Channel table per mask for 16- and 32-bit pixels. The row arithmetic
 * relies on the header's checks having run first. A file that fails a check ends the load with
 * EInvalidGraphic.
 */
#include "bmp_format.h"
#include "readers.h"

#include <bit>
#include <vector>

namespace velmora::detail {

namespace bmp {

namespace {

std::uint32_t le16(const std::uint8_t *p) { return std::uint32_t(p[0] | p[1] << 8); }
// le16 returns an unsigned value, so moving the high half up by 16 cannot overflow a signed int.
std::uint32_t le32(const std::uint8_t *p) { return le16(p) | le16(p + 2) << 16; }

constexpr std::uint32_t kCore = 12;  // OS/2 1.x: 16-bit sizes, 3-byte palette entries
constexpr std::uint32_t kInfo = 40;  // Windows 3: masks, if any, follow the header
constexpr std::uint32_t kLargest = 124;

// Passing this check bounds the size at kLargest, so a whole info header fits the buffer in
// ReadHeader.
bool knownHeaderSize(std::uint32_t size)
{
    for (std::uint32_t known : {12u, 16u, 40u, 52u, 56u, 64u, 108u, 124u}) {
        if (size == known)
            return true;
    }
    return false;
}

// The 16-byte form stops just before the compression field, so ReadHeader takes it as kRgb with a
// full palette.
bool isOs2Version2(std::uint32_t size) { return size == 16 || size == 64; }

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

void readMasks(Header &header, std::uint32_t infoSize, const std::uint8_t *info)
{
    const bool bitfields = header.compression == kBitfields || header.compression == kAlphaBitfields;
    if (!bitfields) {
        // Without bit fields the layout is fixed: 5 bits a channel at 16 bits, a byte each at 32.
        // The zero alpha mask makes hasAlpha() false, so the spare bits are dropped and the rows
        // come out as RGB.
        header.masks = header.bits == 16 ? std::array<std::uint32_t, 4>{0x7C00, 0x03E0, 0x001F, 0}
                                         : std::array<std::uint32_t, 4>{0xFF0000, 0xFF00, 0xFF, 0};
        return;
    }
    // The masks stand right after a 40-byte header, or inside a larger one, at the same place.
    const bool alpha = infoSize >= 56 || header.compression == kAlphaBitfields;
    // With three masks, masks[3] keeps its initial 0 and the picture has no alpha.
    for (int c = 0; c < (alpha ? 4 : 3); ++c)
        header.masks[size_t(c)] = le32(info + 40 + 4 * c);
}

// Palette entries are blue, green, red (and a reserved byte unless the header is OS/2 1.x).
void readPalette(const SourceFile &file, Header &header, std::uint32_t infoSize, std::uint32_t colours)
{
    if (header.bits > 8)
        return;
    const std::int64_t count = colours == 0 ? std::int64_t(1) << header.bits : colours;
    // This bound keeps the read below inside entries, which holds 256 entries of 4 bytes.
    if (count > 256)
        Damaged("BMP palette is too large");
    const std::int64_t entrySize = infoSize == kCore ? 3 : 4;
    std::int64_t offset = 14 + infoSize;
    if (infoSize == kInfo)
        offset += header.compression == kBitfields ? 12 : header.compression == kAlphaBitfields ? 16 : 0;
    std::uint8_t entries[256 * 4];
    if (file.readAt(offset, entries, count * entrySize) != count * entrySize)
        Damaged("BMP palette is cut short");
    for (std::int64_t i = 0; i < count; ++i) {
        const std::uint8_t *entry = entries + i * entrySize;
        header.palette[size_t(i)] = {entry[2], entry[1], entry[0]};
    }
}

} // namespace

void Damaged(const char *message) { throw EInvalidGraphic(message); }

Header ReadHeader(const SourceFile &file)
{
    // Zeroed, because a small file may fill only part of it; the fields are parsed first and got
    // is compared with the declared size afterwards.
    std::uint8_t bytes[14 + kLargest] = {};
    const qint64 got = file.readAt(0, bytes, sizeof bytes);
    // 18 bytes are the file header and the 4-byte size read next.
    if (got < 18 || bytes[0] != 'B' || bytes[1] != 'M')
        Damaged("Not a BMP file");
    const std::uint32_t infoSize = le32(bytes + 14);
    if (!knownHeaderSize(infoSize))
        Damaged("Unsupported BMP header size");
    const std::uint8_t *info = bytes + 14;
    Header header;
    header.dataOffset = le32(bytes + 10);
    std::uint32_t colours = 0;
    // The core header has unsigned 16-bit sides, so its height cannot be negative and its rows are
    // bottom-up; compression stays kRgb, and colours 0 means a full palette.
    if (infoSize == kCore) {
        header.width = le16(info + 4);
        header.height = le16(info + 6);
        header.bits = int(le16(info + 10));
    } else {
        header.width = std::int32_t(le32(info + 4));
        header.height = std::int32_t(le32(info + 8));
        header.bits = int(le16(info + 14));
        header.compression = infoSize > 16 ? le32(info + 16) : kRgb;
        colours = infoSize > 16 ? le32(info + 32) : 0;
    }
    const bool withMasks = header.compression == kBitfields || header.compression == kAlphaBitfields;
    const int maskBytes = header.compression == kAlphaBitfields ? 16 : 12;
    // A 40-byte header with kBitfields needs 14 + 40 + 12 = 66 bytes, since its masks follow it. A
    // file shorter than the buffer passes as long as its own header is whole.
    if (got < 14 + std::int64_t(infoSize) + (infoSize == kInfo && withMasks ? maskBytes : 0))
        Damaged("BMP header is cut short");
    // OS/2 2.x numbers Huffman and 24-bit run lengths where Windows has its bit fields.
    if (!supported(header.bits, header.compression) || (isOs2Version2(infoSize) && header.compression > kRle4))
        Damaged("Unsupported BMP bit depth or compression");
    // Note the sign before it is dropped. In 64 bits even -2147483648 can be negated.
    header.topDown = header.height < 0;
    header.height = header.topDown ? -header.height : header.height;
    // From here both sides are positive and at most kMaxSide, so the int casts in ReadBmp lose
    // nothing and the stride products stay far inside 64 bits. It also runs before any row buffer
    // is allocated.
    CheckPictureSize(header.width, header.height);
    readMasks(header, infoSize, info);
    readPalette(file, header, infoSize, colours);
    if (header.dataOffset >= file.size())
        Damaged("BMP pixel data starts past the end of the file");
    return header;
}

namespace {

// One 16- or 32-bit pixel's channel as 8 bits, whatever the width of its mask.
class Channel {
public:
    explicit Channel(std::uint32_t mask)
        : m_mask(mask), m_shift(mask ? std::countr_zero(mask) : 0), m_width(std::popcount(mask))
    {
        const int used = std::min(m_width, 8);
        // An empty mask gets top 1 to avoid dividing by zero; its value is 0 for each pixel, so
        // the channel reads 0.
        const std::uint32_t top = used > 0 ? (1u << used) - 1 : 1;
        // For the 6-bit mask 0x07E0, top is 63 and 32 becomes 32 * 255 / 63 = 129.
        for (std::uint32_t v = 0; v < 256; ++v)
            m_scale[v] = std::uint8_t(std::min<std::uint32_t>(v, top) * 255 / top);
    }
    std::uint8_t operator()(std::uint32_t pixel) const
    {
        const std::uint32_t value = (pixel & m_mask) >> m_shift;
        // The table has 256 entries, so a wider channel is cut to its top 8 bits first.
        return m_scale[(m_width > 8 ? value >> (m_width - 8) : value) & 0xFF];
    }

private:
    std::uint32_t m_mask;
    int m_shift;
    int m_width;
    std::uint8_t m_scale[256];
};

class RowConverter {
public:
    explicit RowConverter(const Header &header)
        : m_header(header), m_red(header.masks[0]), m_green(header.masks[1]), m_blue(header.masks[2])
        , m_alpha(header.masks[3])
    {
    }

    // One row of the file's pixels as RGB or RGBA.
    void operator()(const std::uint8_t *in, std::uint8_t *out) const
    {
        const auto width = size_t(m_header.width);
        const int bits = m_header.bits;
        if (bits == 24) {
            for (size_t x = 0; x < width; ++x, in += 3, out += 3)
                out[0] = in[2], out[1] = in[1], out[2] = in[0];
        } else if (bits <= 8) {
            for (size_t x = 0; x < width; ++x, out += 3) {
                const size_t bit = x * size_t(bits);
                // At 1 bit, x = 10 falls in byte 1 and is shifted by 8 - 1 - 2 = 5, as the highest
                // bit is the leftmost pixel.
                const auto index = std::uint8_t(in[bit / 8] >> (8 - bits - int(bit % 8)) & ((1 << bits) - 1));
                const auto &colour = m_header.palette[index];
                out[0] = colour[0], out[1] = colour[1], out[2] = colour[2];
            }
        } else {
            const bool alpha = m_header.hasAlpha();
            for (size_t x = 0; x < width; ++x) {
                const std::uint32_t pixel = bits == 16 ? le16(in + 2 * x) : le32(in + 4 * x);
                *out++ = m_red(pixel), *out++ = m_green(pixel), *out++ = m_blue(pixel);
                if (alpha)
                    *out++ = m_alpha(pixel);
            }
        }
    }

private:
    // Held by reference: the header must outlive the converter.
    const Header &m_header;
    Channel m_red, m_green, m_blue, m_alpha;
};

// Uncompressed rows have a known stride: only the rows the box samples are read, in file order.
void readRows(const SourceFile &file, const Header &header, BoxSampler &sampler)
{
    const std::int64_t rowBytes = (header.width * header.bits + 7) / 8;
    // Rounded up to whole 32-bit words: 5 pixels at 8 bits fill 5 bytes but take 8.
    const std::int64_t stride = (header.width * header.bits + 31) / 32 * 4;
    // Checked before the buffers are allocated, so a tiny file claiming a huge picture stops here.
    // The last row's padding may be absent.
    if (header.dataOffset + stride * (header.height - 1) + rowBytes > file.size())
        Damaged("BMP pixel data is cut short");
    const RowConverter convert(header);
    std::vector<std::uint8_t> raw(static_cast<size_t>(rowBytes));
    std::vector<std::uint8_t> row(size_t(header.width) * (header.hasAlpha() ? 4 : 3));
    for (std::int64_t fileRow = 0; fileRow < header.height; ++fileRow) {
        const std::uint32_t y = header.storedRow(fileRow);
        // Skipping is free, as each row's offset comes from fileRow and not from the previous
        // read.
        if (!sampler.wantsRow(y))
            continue;
        if (file.readAt(header.dataOffset + fileRow * stride, raw.data(), rowBytes) != rowBytes)
            Damaged("BMP pixel data is cut short");
        convert(raw.data(), row.data());
        sampler.addRow(y, row.data());
    }
}

} // namespace

} // namespace bmp

LoadedPhoto ReadBmp(SourceFile &file, QSize box)
{
    const bmp::Header header = bmp::ReadHeader(file);
    const QSize size(int(header.width), int(header.height));
    const QSize fit = FitInStoredOrientation(size, QImageIOHandler::TransformationNone, box);
    // The channel count must match what RowConverter writes: 4 bytes a pixel when the alpha mask
    // is set, otherwise 3.
    BoxSampler sampler(size, fit, header.hasAlpha() ? Channels::Rgba : Channels::Rgb);
    if (header.compression == bmp::kRle8 || header.compression == bmp::kRle4)
        bmp::ReadRunLengths(file, header, sampler);
    else
        bmp::readRows(file, header, sampler);
    return Finished(size, QImageIOHandler::TransformationNone, sampler.picture());
}

} // namespace velmora::detail
