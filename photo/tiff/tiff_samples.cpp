/*
 * Decides whether a page's samples can be converted here and turns them into 8-bit gray or RGB,
 * with alpha where the file declares it. For gathers the tags into a Layout and fills a TiffPixels
 * from it, or returns nothing when the layout is not handled. convert then walks the pixels of a
 * row, using colourAt, sample and eightBit. The colour map pointers belong to libtiff, so a
 * palette TiffPixels is valid only while its page stays current.
 */
#include "tiff/tiff_samples.h"

#include <algorithm>
#include <cstring>

namespace velmora::photo::tiff {

struct TiffPixels::Layout {
    std::uint16_t bits = 1, samples = 1, photometric = 0, planar = PLANARCONFIG_CONTIG, format = SAMPLEFORMAT_UINT;
    std::uint16_t compression = COMPRESSION_NONE, inks = INKSET_CMYK, extraCount = 0;
    const std::uint16_t *extra = nullptr;
};

namespace {

TiffPixels::Layout layoutOf(TIFF *tiff)
{
    TiffPixels::Layout l;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &l.bits);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &l.samples);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &l.planar);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLEFORMAT, &l.format);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &l.compression);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_INKSET, &l.inks);
    std::uint16_t *extra = nullptr;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_EXTRASAMPLES, &l.extraCount, &extra);
    l.extra = extra;
    // This tag has no default in libtiff, so a page without it is taken as RGB from three samples
    // up and as gray below that.
    if (!TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &l.photometric))
        l.photometric = l.samples >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK;
    return l;
}

} // namespace

std::optional<TiffPixels> TiffPixels::For(TIFF *tiff)
{
    Layout l = layoutOf(tiff);
    // Done before takeKind, which refuses YCbCr; the layout is changed along with libtiff's output
    // so that both agree.
    if (l.photometric == PHOTOMETRIC_YCBCR && l.compression == COMPRESSION_JPEG && l.bits == 8) {
        TIFFSetField(tiff, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB); // libjpeg turns it to RGB
        l.photometric = PHOTOMETRIC_RGB;
    }
    // Separate planes are accepted for a single sample, where both arrangements store the same
    // bytes.
    if (l.bits < 1 || l.bits > 16 || l.format != SAMPLEFORMAT_UINT || l.compression == COMPRESSION_OJPEG
        || (l.planar != PLANARCONFIG_CONTIG && l.samples > 1))
        return std::nullopt;
    TiffPixels p;
    // The order matters: takeColourMap needs the kind, and takeAlpha below needs the kind and its
    // number of colours.
    if (!p.takeKind(l) || !p.takeColourMap(tiff, l))
        return std::nullopt;
    p.m_bits = l.bits;
    p.m_samples = l.samples;
    p.takeAlpha(l);
    return p;
}

// The photometric kinds converted here, with the colour samples each has.
bool TiffPixels::takeKind(const Layout &l)
{
    switch (l.photometric) {
    case PHOTOMETRIC_MINISBLACK: m_kind = Kind::Gray; m_colours = 1; break;
    case PHOTOMETRIC_MINISWHITE: m_kind = Kind::GrayInverted; m_colours = 1; break;
    case PHOTOMETRIC_PALETTE: m_kind = Kind::Palette; m_colours = 1; break;
    case PHOTOMETRIC_RGB: m_kind = Kind::Rgb; m_colours = 3; break;
    case PHOTOMETRIC_SEPARATED: m_kind = Kind::Cmyk; m_colours = 4; break;
    default: return false;
    }
    // With fewer samples than colours, colourAt would read into the next pixel, and past the row's
    // end at the last one.
    return !(m_kind == Kind::Cmyk && l.inks != INKSET_CMYK) && l.samples >= m_colours;
}

bool TiffPixels::takeColourMap(TIFF *tiff, const Layout &l)
{
    if (m_kind != Kind::Palette)
        return true;
    std::uint16_t *r = nullptr, *g = nullptr, *b = nullptr;
    // libtiff's map has 2^bits entries, so an index of that many bits cannot run past it.
    if (l.bits > 8 || !TIFFGetField(tiff, TIFFTAG_COLORMAP, &r, &g, &b))
        return false;
    m_map[0] = r, m_map[1] = g, m_map[2] = b;
    const std::size_t entries = std::size_t(1) << l.bits;
    const auto eightBit = [entries](const std::uint16_t *map) {
        return std::all_of(map, map + entries, [](std::uint16_t v) { return v < 256; });
    };
    // Map entries are 16-bit by the standard, but if all three maps stay below 256 they are taken
    // as 8-bit; shifting those down would turn every colour black.
    m_map8 = eightBit(r) && eightBit(g) && eightBit(b);
    return true;
}

// An extra sample is alpha when the file says so; associated alpha is divided out later.
void TiffPixels::takeAlpha(const Layout &l)
{
    // Both tests guard extra[0], which may be null when no extra samples are declared.
    const bool alphaStored = l.samples > m_colours && l.extraCount > 0;
    m_alpha = alphaStored && (l.extra[0] == EXTRASAMPLE_ASSOCALPHA || l.extra[0] == EXTRASAMPLE_UNASSALPHA);
    m_associated = m_alpha && l.extra[0] == EXTRASAMPLE_ASSOCALPHA;
    const bool gray = m_kind == Kind::Gray || m_kind == Kind::GrayInverted;
    m_channels = gray ? (m_alpha ? Channels::GrayAlpha : Channels::Gray) : (m_alpha ? Channels::Rgba : Channels::Rgb);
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
    // Samples are packed from the high bit down. For 12 bits and index 1, bit is 12, so reading
    // starts at byte 1 with shift 4 and takes 2 bytes; shifting the 24-bit word right by 8 leaves
    // the low half of byte 1 and all of byte 2. Three bytes suffice, as shift plus bits is at most
    // 7 + 15.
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
    // Adding half of top rounds to nearest: the 4-bit value 7 gives (1785 + 7) / 15 = 119.
    return std::uint8_t((value * 255 + top / 2) / top);
}

std::uint8_t TiffPixels::paletteEntry(const std::uint16_t *map, std::uint32_t index) const
{
    return std::uint8_t(m_map8 ? map[index] : map[index] >> 8);
}

// The colour of the pixel whose samples start at `index`, as 8-bit gray or RGB.
void TiffPixels::colourAt(const std::uint8_t *samples, std::size_t index, std::uint8_t colour[4]) const
{
    const std::uint32_t stored = std::min<std::uint32_t>(m_colours, 4);
    // A palette sample is an index, not an intensity, so it must not be scaled; its colour is
    // looked up below.
    for (std::uint32_t c = 0; c < stored; ++c)
        colour[c] = m_kind == Kind::Palette ? 0 : eightBit(sample(samples, index + c));
    switch (m_kind) {
    case Kind::Gray:
    case Kind::Rgb: break;
    case Kind::GrayInverted: colour[0] = std::uint8_t(255 - colour[0]); break;
    case Kind::Palette: {
        const std::uint32_t entry = sample(samples, index);
        for (int c = 0; c < 3; ++c)
            colour[c] = paletteEntry(m_map[c], entry);
        break;
    }
    case Kind::Cmyk:
        // What each ink leaves of the light is multiplied by what black leaves: ink 55 with black
        // 155 gives (200 * 100 + 127) / 255 = 78. colour[3] is not overwritten, so all three use
        // the same black.
        for (int c = 0; c < 3; ++c)
            colour[c] = std::uint8_t(((255 - colour[c]) * (255 - colour[3]) + 127) / 255);
        break;
    }
}

void TiffPixels::convert(const std::uint8_t *samples, std::uint32_t count, std::uint8_t *out) const
{
    const int colours = m_channels == Channels::Gray || m_channels == Channels::GrayAlpha ? 1 : 3;
    std::size_t index = 0;
    for (std::uint32_t x = 0; x < count; ++x, index += m_samples) {
        const std::uint8_t alpha = m_alpha ? eightBit(sample(samples, index + m_colours)) : 255;
        std::uint8_t colour[4] = {};
        colourAt(samples, index, colour);
        // Colour 64 under associated alpha 128 becomes (16320 + 64) / 128 = 128. The limit of 255
        // catches colours larger than their alpha, and zero alpha skips the division and keeps the
        // stored colour.
        for (int c = 0; c < colours; ++c)
            *out++ = m_associated && alpha ? std::uint8_t(std::min(255, (colour[c] * 255 + alpha / 2) / alpha)) : colour[c];
        if (m_alpha)
            *out++ = alpha;
    }
}

} // namespace velmora::photo::tiff
