/*
 * Turns rows of stored samples into 8-bit pixels by settings worked out once per page.
 * TiffPixels::For reads the tags and either fills in those settings or gives nothing; convert then
 * unpacks the samples, scales them to 8 bits, maps them to grey or RGB and divides out associated
 * alpha. The colour map pointers belong to libtiff, so a TiffPixels for a palette page must be
 * used while that page is current and the file open.
 */
#include "tiff_samples.h"

#include <algorithm>
#include <cstring>

namespace velmora::detail {

namespace {

struct Layout {
    std::uint16_t bits = 1, samples = 1, photometric = 0, planar = PLANARCONFIG_CONTIG, format = SAMPLEFORMAT_UINT;
    std::uint16_t compression = COMPRESSION_NONE, inks = INKSET_CMYK, extraCount = 0;
    const std::uint16_t *extra = nullptr;
};

Layout layoutOf(TIFF *tiff)
{
    Layout l;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &l.bits);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &l.samples);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &l.planar);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLEFORMAT, &l.format);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &l.compression);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_INKSET, &l.inks);
    std::uint16_t *extra = nullptr;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_EXTRASAMPLES, &l.extraCount, &extra);
    l.extra = extra;
    // libtiff has no default for this tag: without it, three or more samples count as RGB and
    // fewer as grey with black at 0.
    if (!TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &l.photometric))
        l.photometric = l.samples >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK;
    return l;
}

} // namespace

std::optional<TiffPixels> TiffPixels::For(TIFF *tiff)
{
    Layout l = layoutOf(tiff);
    if (l.photometric == PHOTOMETRIC_YCBCR && l.compression == COMPRESSION_JPEG && l.bits == 8) {
        // Must be set before sizes are asked or rows read, as it changes both the sizes libtiff
        // reports and the samples it decodes.
        TIFFSetField(tiff, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB); // libjpeg turns it to RGB
        l.photometric = PHOTOMETRIC_RGB;
    }
    if (l.bits < 1 || l.bits > 16 || l.format != SAMPLEFORMAT_UINT || l.compression == COMPRESSION_OJPEG
        || (l.planar != PLANARCONFIG_CONTIG && l.samples > 1))
        return std::nullopt;
    TiffPixels p;
    switch (l.photometric) {
    case PHOTOMETRIC_MINISBLACK: p.m_kind = Kind::Gray; p.m_colours = 1; break;
    case PHOTOMETRIC_MINISWHITE: p.m_kind = Kind::GrayInverted; p.m_colours = 1; break;
    case PHOTOMETRIC_PALETTE: p.m_kind = Kind::Palette; p.m_colours = 1; break;
    case PHOTOMETRIC_RGB: p.m_kind = Kind::Rgb; p.m_colours = 3; break;
    case PHOTOMETRIC_SEPARATED: p.m_kind = Kind::Cmyk; p.m_colours = 4; break;
    default: return std::nullopt;
    }
    if ((p.m_kind == Kind::Cmyk && l.inks != INKSET_CMYK) || l.samples < p.m_colours)
        return std::nullopt;
    if (p.m_kind == Kind::Palette) {
        std::uint16_t *r = nullptr, *g = nullptr, *b = nullptr;
        if (l.bits > 8 || !TIFFGetField(tiff, TIFFTAG_COLORMAP, &r, &g, &b))
            return std::nullopt;
        p.m_map[0] = r, p.m_map[1] = g, p.m_map[2] = b;
        const std::size_t entries = std::size_t(1) << l.bits;
        // One entry of 256 or more marks the whole map as 16-bit. Taken as 8-bit, an entry of 200
        // stays 200; shifted down it would be 0.
        p.m_map8 = std::all_of(r, r + entries, [](std::uint16_t v) { return v < 256; })
                   && std::all_of(g, g + entries, [](std::uint16_t v) { return v < 256; })
                   && std::all_of(b, b + entries, [](std::uint16_t v) { return v < 256; });
    }
    p.m_bits = l.bits;
    p.m_samples = l.samples;
    const bool alphaStored = l.samples > p.m_colours && l.extraCount > 0;
    // Only the first extra sample is looked at, the one straight after the colours, where convert
    // reads alpha. An extra sample of another type is stepped over and the page counts as opaque.
    p.m_alpha = alphaStored && (l.extra[0] == EXTRASAMPLE_ASSOCALPHA || l.extra[0] == EXTRASAMPLE_UNASSALPHA);
    p.m_associated = p.m_alpha && l.extra[0] == EXTRASAMPLE_ASSOCALPHA;
    const bool gray = p.m_kind == Kind::Gray || p.m_kind == Kind::GrayInverted;
    p.m_channels = gray ? (p.m_alpha ? Channels::GrayAlpha : Channels::Gray) : (p.m_alpha ? Channels::Rgba : Channels::Rgb);
    return p;
}

std::uint32_t TiffPixels::sample(const std::uint8_t *samples, std::size_t index) const
{
    if (m_bits == 8)
        return samples[index];
    if (m_bits == 16) { // libtiff has already put them in the machine's byte order
        std::uint16_t value;
        std::memcpy(&value, samples + 2 * index, 2);
        return value;
    }
    // The second 12-bit sample of the bytes AB CD EF starts at bit 12: at points to CD, shift is 4
    // and bytes is 2. The word CDEF00 moved right by 8 and masked gives DEF. Three bytes are
    // enough, since 7 bits of shift and 15 of sample make 22.
    const std::size_t bit = index * m_bits;
    const std::uint8_t *at = samples + bit / 8;
    const std::size_t shift = bit % 8;
    const std::size_t bytes = (shift + m_bits + 7) / 8; // never past the byte that holds the last bit
    std::uint32_t word = 0;
    for (std::size_t k = 0; k < 3; ++k)
        word = word << 8 | (k < bytes ? at[k] : 0u);
    return (word >> (24 - shift - m_bits)) & ((1u << m_bits) - 1);
}

std::uint8_t TiffPixels::eightBit(std::uint32_t value) const
{
    if (m_bits == 8)
        return std::uint8_t(value);
    const std::uint32_t top = (1u << m_bits) - 1;
    // Adding half the range rounds to nearest: a 4-bit 3 gives (765 + 7) / 15 = 51. At 16 bits the
    // largest sum is 16744192, well within 32 bits.
    return std::uint8_t((value * 255 + top / 2) / top);
}

std::uint8_t TiffPixels::paletteEntry(const std::uint16_t *map, std::uint32_t index) const
{
    return std::uint8_t(m_map8 ? map[index] : map[index] >> 8);
}

void TiffPixels::convert(const std::uint8_t *samples, std::uint32_t count, std::uint8_t *out) const
{
    std::size_t index = 0;
    for (std::uint32_t x = 0; x < count; ++x, index += m_samples) {
        const std::uint8_t alpha = m_alpha ? eightBit(sample(samples, index + m_colours)) : 255;
        std::uint8_t colour[4];
        for (std::uint32_t c = 0; c < m_colours && c < sizeof colour; ++c)
            colour[c] = m_kind == Kind::Palette ? 0 : eightBit(sample(samples, index + c));
        switch (m_kind) {
        case Kind::Gray: break;
        case Kind::GrayInverted: colour[0] = std::uint8_t(255 - colour[0]); break;
        case Kind::Palette: {
            const std::uint32_t entry = sample(samples, index);
            for (int c = 0; c < 3; ++c)
                colour[c] = paletteEntry(m_map[c], entry);
            break;
        }
        case Kind::Rgb: break;
        case Kind::Cmyk:
            // colour[3] is black and stays unchanged while the others are replaced: ink 55 with
            // black 55 gives (200 * 200 + 127) / 255 = 157.
            for (int c = 0; c < 3; ++c)
                colour[c] = std::uint8_t(((255 - colour[c]) * (255 - colour[3]) + 127) / 255);
            break;
        }
        const int colours = m_channels == Channels::Gray || m_channels == Channels::GrayAlpha ? 1 : 3;
        // Alpha 0 skips the division and keeps the colour as it is. Colour 110 under alpha 100
        // works out as 281 and is capped at 255.
        for (int c = 0; c < colours; ++c)
            *out++ = m_associated && alpha ? std::uint8_t(std::min(255, (colour[c] * 255 + alpha / 2) / alpha)) : colour[c];
        if (m_alpha)
            *out++ = alpha;
    }
}

} // namespace velmora::detail
