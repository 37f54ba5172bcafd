/*
 * Reads uncompressed rows at computed offsets, converts each to RGB or RGBA and adds it to the
 * sampler. ReadRows asks wantsRow first, so a skipped row costs no read. RowConverter picks the
 * conversion by bit depth, and withMask then adds the alpha byte when RGBA is asked for but the
 * pixels carry no alpha. The buffers are allocated once and overwritten by each wanted row.
 */
#include "bmp/bmp_failures.h"
#include "bmp/bmp_pixels.h"

#include <bit>
#include <vector>

namespace velmora::photo::bmp {

namespace {

// One 16- or 32-bit pixel's channel as 8 bits, whatever the width of its mask.
class Channel {
public:
    // Tabulates the scaling to 0..255 once, so a pixel costs a mask, a shift and a lookup. Mask
    // 0x7C00 gives shift 10, width 5 and top 31, so value 16 becomes 16 * 255 / 31 = 131. A zero
    // mask takes shift 0, as a shift by 32 is undefined, and top 1, which avoids dividing by zero.
    explicit Channel(std::uint32_t mask)
        : m_mask(mask), m_shift(mask ? std::countr_zero(mask) : 0), m_width(std::popcount(mask))
    {
        const int used = std::min(m_width, 8);
        const std::uint32_t top = used > 0 ? (1u << used) - 1 : 1;
        for (std::uint32_t v = 0; v < 256; ++v)
            m_scale[v] = std::uint8_t(std::min<std::uint32_t>(v, top) * 255 / top);
    }
    std::uint8_t operator()(std::uint32_t pixel) const
    {
        const std::uint32_t value = (pixel & m_mask) >> m_shift;
        // A mask wider than 8 bits keeps its highest 8: with 10 bits, 1023 >> 2 = 255. The final
        // 0xFF keeps the index inside the table.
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
        if (m_header.bits == 24)
            bgr(in, out);
        else if (m_header.bits <= 8)
            indexed(in, out);
        else
            masked(in, out);
    }

private:
    void bgr(const std::uint8_t *in, std::uint8_t *out) const
    {
        for (std::int64_t x = 0; x < m_header.width; ++x, in += 3, out += 3)
            out[0] = in[2], out[1] = in[1], out[2] = in[0];
    }
    void indexed(const std::uint8_t *in, std::uint8_t *out) const
    {
        const int bits = m_header.bits;
        for (std::int64_t x = 0; x < m_header.width; ++x, out += 3) {
            const size_t bit = size_t(x) * size_t(bits);
            // The leftmost pixel sits in the highest bits. At 4 bits, x = 3 starts at bit 12: byte
            // 1, shift 8 - 4 - 4 = 0, the low nibble.
            const auto index = std::uint8_t(in[bit / 8] >> (8 - bits - int(bit % 8)) & ((1 << bits) - 1));
            const auto &colour = m_header.palette[index];
            out[0] = colour[0], out[1] = colour[1], out[2] = colour[2];
        }
    }
    void masked(const std::uint8_t *in, std::uint8_t *out) const
    {
        // This decides 3 or 4 bytes a pixel and must agree with the size ReadRows gives the row
        // buffer.
        const bool alpha = m_header.hasAlpha();
        for (std::int64_t x = 0; x < m_header.width; ++x) {
            const std::uint32_t pixel = m_header.bits == 16 ? Le16(in + 2 * x) : Le32(in + 4 * x);
            *out++ = m_red(pixel), *out++ = m_green(pixel), *out++ = m_blue(pixel);
            if (alpha)
                *out++ = m_alpha(pixel);
        }
    }

    const Header &m_header;
    Channel m_red, m_green, m_blue, m_alpha;
};

} // namespace

namespace {

// RGB pixels made RGBA: transparent where the AND mask's bit is set, opaque without a mask.
void withMask(const std::uint8_t *rgb, const std::uint8_t *mask, std::int64_t width, std::uint8_t *rgba)
{
    for (std::int64_t x = 0; x < width; ++x, rgb += 3, rgba += 4) {
        rgba[0] = rgb[0], rgba[1] = rgb[1], rgba[2] = rgb[2];
        rgba[3] = mask && (mask[x / 8] >> (7 - x % 8) & 1) ? 0 : 255;
    }
}

} // namespace

void ReadRows(const SourceFile &file, const Header &header, BoxSampler &sampler, BoxStream &out)
{
    const std::int64_t rowBytes = (header.width * header.bits + 7) / 8;
    const std::int64_t stride = (header.width * header.bits + 31) / 32 * 4;
    // The last row counts without its padding: 5 pixels at 24 bits use 15 bytes of a 16-byte
    // stride. Testing before the buffers are made refuses a false size early.
    if (header.dataOffset + stride * (header.height - 1) + rowBytes > header.dataEnd)
        Fail(kCutShort);
    // A real alpha channel wins, and the AND mask is then not read.
    const bool expand = header.rgbaRows && !header.hasAlpha();
    const bool masked = expand && header.maskOffset >= 0;
    const std::int64_t maskStride = (header.width + 31) / 32 * 4;
    const RowConverter convert(header);
    std::vector<std::uint8_t> raw(static_cast<size_t>(rowBytes));
    std::vector<std::uint8_t> rgb(expand ? size_t(header.width) * 3 : 0);
    std::vector<std::uint8_t> mask(masked ? size_t(maskStride) : 0);
    std::vector<std::uint8_t> row(size_t(header.width) * (header.hasAlpha() || expand ? 4 : 3));
    for (std::int64_t fileRow = 0; fileRow < header.height; ++fileRow) {
        const std::uint32_t y = header.storedRow(fileRow);
        if (!sampler.wantsRow(y))
            continue;
        if (file.readAt(header.dataOffset + fileRow * stride, raw.data(), rowBytes) != rowBytes)
            Fail(kCutShort);
        convert(raw.data(), expand ? rgb.data() : row.data());
        // Mask rows run in the same order as colour rows, so fileRow indexes both.
        if (masked && file.readAt(header.maskOffset + fileRow * maskStride, mask.data(), maskStride) != maskStride)
            Fail(kMaskCut);
        if (expand)
            withMask(rgb.data(), masked ? mask.data() : nullptr, header.width, row.data());
        sampler.addRow(y, row.data());
        out.advance(fileRow + 1, header.height);
    }
}

} // namespace velmora::photo::bmp
