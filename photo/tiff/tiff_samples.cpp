/*
 * Reads the layout tags of a libtiff page, decides whether its samples can be turned straight into
 * 8-bit pixels, and converts them a row at a time. For() and ForInterleavedPlanes() each gather a
 * Layout and hand it to of(), which returns a filled-in TiffPixels or nothing. convert() then runs
 * a ready row loop if one was chosen, and otherwise goes pixel by pixel through colourAt(),
 * level() and sample(). A palette page keeps the colour map pointers libtiff returned, so its
 * TiffPixels must not outlive the handle or its current page.
 */
#include "tiff/tiff_samples.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace velmora::photo::tiff {

// The initial values stand wherever libtiff has nothing to report for a tag. `extra` points into
// libtiff's own memory and is meaningful only when extraCount is above 0.
struct TiffPixels::Layout {
    std::uint16_t bits = 1, samples = 1, photometric = 0, planar = PLANARCONFIG_CONTIG, format = SAMPLEFORMAT_UINT;
    std::uint16_t compression = COMPRESSION_NONE, inks = INKSET_CMYK, extraCount = 0, predictor = PREDICTOR_NONE;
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
    // A field of the codecs built on libtiff's predictor support, asked of those only.
    const bool predicting = l.compression == COMPRESSION_LZW || l.compression == COMPRESSION_ADOBE_DEFLATE
                            || l.compression == COMPRESSION_DEFLATE || l.compression == COMPRESSION_ZSTD
                            || l.compression == COMPRESSION_LZMA;
    if (predicting)
        TIFFGetFieldDefaulted(tiff, TIFFTAG_PREDICTOR, &l.predictor);
    // With no photometric tag the sample count decides: three or more are taken as RGB, fewer as
    // min-is-black gray.
    if (!TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &l.photometric))
        l.photometric = l.samples >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK;
    return l;
}

// An IEEE half (sign, 5 exponent bits, 10 fraction bits) as a float.
float halfFloat(std::uint16_t h)
{
    // Exponent 0 holds zero and the subnormals, which lack the implicit leading 1024. For 0x3800
    // the exponent is 14 and the fraction 0, so the value is 1024 * 2^-11 = 0.5.
    const int exponent = (h >> 10) & 0x1f;
    const float fraction = float(h & 0x3ff);
    float value = exponent == 0    ? std::ldexp(fraction, -24)
                  : exponent == 31 ? (fraction != 0 ? NAN : INFINITY)
                                   : std::ldexp(fraction + 1024, exponent - 25);
    return h & 0x8000 ? -value : value;
}

template <class T> T load(const std::uint8_t *at)
{
    T value; // libtiff has already put samples in the machine's byte order
    std::memcpy(&value, at, sizeof value);
    return value;
}

} // namespace

std::optional<TiffPixels> TiffPixels::For(TIFF *tiff)
{
    Layout l = layoutOf(tiff);
    if (l.photometric == PHOTOMETRIC_YCBCR && l.compression == COMPRESSION_JPEG && l.bits == 8) {
        // This changes the handle itself: later reads of the page through it deliver RGB, which is
        // why the local layout is relabelled to match. YCbCr pages that miss this condition are
        // turned down by takeKind().
        TIFFSetField(tiff, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB); // libjpeg turns it to RGB
        l.photometric = PHOTOMETRIC_RGB;
    }
    // With a single sample both planar settings store the same bytes, so such a page is still
    // accepted.
    if (l.planar != PLANARCONFIG_CONTIG && l.samples > 1)
        return std::nullopt;
    return of(tiff, l);
}

std::optional<TiffPixels> TiffPixels::ForInterleavedPlanes(TIFF *tiff)
{
    const Layout l = layoutOf(tiff);
    // The caller interleaves by copying whole bytes, so depths such as 4 or 12 bits are refused.
    if (l.planar != PLANARCONFIG_SEPARATE || l.samples < 2 || l.bits % 8 != 0 || l.photometric == PHOTOMETRIC_YCBCR)
        return std::nullopt;
    return of(tiff, l);
}

std::optional<TiffPixels> TiffPixels::of(TIFF *tiff, Layout l)
{
    if (l.compression == COMPRESSION_OJPEG)
        return std::nullopt;
    TiffPixels p;
    // The order matters: takeKind() checks the palette against m_form, and takeColourMap() looks
    // at m_kind. takeAlpha() and plain() below rely in turn on m_colours, m_kind and the sample
    // count.
    if (!p.takeForm(l) || !p.takeKind(l) || !p.takeColourMap(tiff, l))
        return std::nullopt;
    p.m_bits = l.bits;
    p.m_samples = l.samples;
    p.takeAlpha(l);
    if (p.plain()) {
        // Depths other than 8 and 16 bits get nullptr here, and convert() then takes its general
        // loop. The loop for differences exists for 16-bit samples only, so an 8-bit page with the
        // predictor leaves m_differences null.
        p.m_plain = PlainRowLoop(p.m_bits, p.m_samples, false);
        if (l.predictor == PREDICTOR_HORIZONTAL)
            p.m_differences = PlainRowLoop(p.m_bits, p.m_samples, true);
    }
    return p;
}

bool TiffPixels::takeForm(const Layout &l)
{
    switch (l.format) {
    case SAMPLEFORMAT_UINT: m_form = Form::Unsigned; return l.bits >= 1 && l.bits <= 32;
    case SAMPLEFORMAT_INT: m_form = Form::Signed; return l.bits == 8 || l.bits == 16 || l.bits == 32;
    case SAMPLEFORMAT_IEEEFP: m_form = Form::Float; return l.bits == 16 || l.bits == 32 || l.bits == 64;
    default: return false;
    }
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
    if (m_kind == Kind::Palette && m_form != Form::Unsigned)
        return false;
    // More samples than colours are fine, as convert() steps over the surplus; fewer would make it
    // read into the next pixel.
    return !(m_kind == Kind::Cmyk && l.inks != INKSET_CMYK) && l.samples >= m_colours;
}

bool TiffPixels::takeColourMap(TIFF *tiff, const Layout &l)
{
    if (m_kind != Kind::Palette)
        return true;
    std::uint16_t *r = nullptr, *g = nullptr, *b = nullptr;
    if (l.bits > 8 || !TIFFGetField(tiff, TIFFTAG_COLORMAP, &r, &g, &b))
        return false;
    m_map[0] = r, m_map[1] = g, m_map[2] = b;
    // One entry for each value a sample can take, 16 for 4-bit samples, so an index from sample()
    // cannot run past the map.
    const std::size_t entries = std::size_t(1) << l.bits;
    const auto eightBit = [entries](const std::uint16_t *map) {
        return std::all_of(map, map + entries, [](std::uint16_t v) { return v < 256; });
    };
    // One value of 256 or more in any channel marks the whole map as 16-bit. In an 8-bit map an
    // entry of 200 must be used as it is, since taking its high byte would give 0.
    m_map8 = eightBit(r) && eightBit(g) && eightBit(b);
    return true;
}

// An extra sample is alpha when the file says so; associated alpha is divided out later.
void TiffPixels::takeAlpha(const Layout &l)
{
    // Only the first extra sample is considered, the one convert() reads at index + m_colours.
    const bool alphaStored = l.samples > m_colours && l.extraCount > 0;
    m_alpha = alphaStored && (l.extra[0] == EXTRASAMPLE_ASSOCALPHA || l.extra[0] == EXTRASAMPLE_UNASSALPHA);
    m_associated = m_alpha && l.extra[0] == EXTRASAMPLE_ASSOCALPHA;
    const bool gray = m_kind == Kind::Gray || m_kind == Kind::GrayInverted;
    if (gray)
        m_channels = m_alpha ? Channels::GrayAlpha : Channels::Gray;
    else if (m_kind == Kind::Cmyk && !m_alpha)
        m_channels = Channels::Cmyk;
    else
        m_channels = m_alpha ? Channels::Rgba : Channels::Rgb;
}

void TiffPixels::bitLevels(std::uint8_t zero[4], std::uint8_t one[4]) const
{
    std::uint8_t colour[2][4] = {};
    std::memcpy(zero, colour[0], 4);
    std::memcpy(one, colour[1], 4);
    if (!oneBit())
        return;
    // One-pixel rows holding a 0 and a 1 in the top bit, where sample() finds the first pixel.
    // Min-is-white gives 255 for the 0 and 0 for the 1.
    const std::uint8_t bits[2] = {0x00, 0x80};
    colourAt(&bits[0], 0, colour[0]);
    colourAt(&bits[1], 0, colour[1]);
    std::memcpy(zero, colour[0], 4);
    std::memcpy(one, colour[1], 4);
}

// An unsigned sample of up to 32 bits.
std::uint32_t TiffPixels::sample(const std::uint8_t *samples, std::size_t index) const
{
    switch (m_bits) {
    case 8: return samples[index];
    case 16: return load<std::uint16_t>(samples + 2 * index);
    case 24: { // a 3-byte word in the machine's order, as libtiff leaves it
        const std::uint8_t *at = samples + 3 * index;
        if constexpr (std::endian::native == std::endian::little)
            return std::uint32_t(at[0]) | std::uint32_t(at[1]) << 8 | std::uint32_t(at[2]) << 16;
        else
            return std::uint32_t(at[0]) << 16 | std::uint32_t(at[1]) << 8 | std::uint32_t(at[2]);
    }
    case 32: return load<std::uint32_t>(samples + 4 * index);
    default: break;
    }
    // Packed samples run from the high bit down. The second 12-bit sample of AB CD EF starts at
    // bit 12, so `at` is CD and the shift 4; the word CDEF000000 moved right by 24 and masked
    // gives DEF. Five bytes always suffice, as at most 7 + 31 bits are needed.
    const std::size_t bit = index * m_bits;
    const std::uint8_t *at = samples + bit / 8;
    const std::size_t shift = bit % 8;
    const std::size_t bytes = (shift + m_bits + 7) / 8; // never past the byte that holds the last bit
    std::uint64_t word = 0;
    for (std::size_t k = 0; k < 5; ++k)
        word = word << 8 | (k < bytes ? at[k] : 0u);
    return std::uint32_t((word >> (40 - shift - m_bits)) & ((std::uint64_t(1) << m_bits) - 1));
}

std::uint8_t TiffPixels::eightBit(std::uint32_t value) const
{
    if (m_bits == 8)
        return std::uint8_t(value);
    const std::uint64_t top = (std::uint64_t(1) << m_bits) - 1;
    // Rounded to the nearest level, in 64 bits because a 32-bit sample times 255 overflows 32. A
    // 12-bit 2048 gives (522240 + 2047) / 4095 = 128.
    return std::uint8_t((value * std::uint64_t(255) + top / 2) / top);
}

// Sample `index` as 8 bits: integers scaled by their depth, floats from 0 to 1.
std::uint8_t TiffPixels::level(const std::uint8_t *samples, std::size_t index) const
{
    if (m_form == Form::Unsigned)
        return eightBit(sample(samples, index));
    if (m_form == Form::Signed) {
        const std::int64_t v = m_bits == 8    ? std::int64_t(load<std::int8_t>(samples + index))
                               : m_bits == 16 ? std::int64_t(load<std::int16_t>(samples + 2 * index))
                                              : std::int64_t(load<std::int32_t>(samples + 4 * index));
        // The largest positive value maps to 255, so an 8-bit signed 64 becomes (16320 + 63) / 127
        // = 129.
        const std::int64_t top = (std::int64_t(1) << (m_bits - 1)) - 1;
        return v <= 0 ? std::uint8_t(0) : std::uint8_t((v * 255 + top / 2) / top);
    }
    const double v = m_bits == 16   ? double(halfFloat(load<std::uint16_t>(samples + 2 * index)))
                     : m_bits == 32 ? double(load<float>(samples + 4 * index))
                                    : load<double>(samples + 8 * index);
    if (!(v > 0)) // NaN too
        return 0;
    // Clamped before the cast, since converting a float outside the integer's range is undefined;
    // 0.5 becomes 128.
    return v >= 1 ? 255 : std::uint8_t(v * 255 + 0.5);
}

std::uint8_t TiffPixels::paletteEntry(const std::uint16_t *map, std::uint32_t index) const
{
    return std::uint8_t(m_map8 ? map[index] : map[index] >> 8);
}

// The colour of the pixel whose samples start at `index`, as 8-bit gray, RGB or inks.
void TiffPixels::colourAt(const std::uint8_t *samples, std::size_t index, std::uint8_t colour[4]) const
{
    if (m_kind == Kind::Palette) {
        const std::uint32_t entry = sample(samples, index);
        for (int c = 0; c < 3; ++c)
            colour[c] = paletteEntry(m_map[c], entry);
        return;
    }
    for (std::uint32_t c = 0; c < m_colours; ++c)
        colour[c] = level(samples, index + c);
    if (m_kind == Kind::GrayInverted)
        colour[0] = std::uint8_t(255 - colour[0]);
    // The loop changes only the first three entries, so the black ink in colour[3] stays intact
    // for each of them. An ink of 100 with black 55 gives (155 * 200 + 127) / 255 = 122.
    if (m_kind == Kind::Cmyk && m_channels != Channels::Cmyk) // inks with alpha: the plain formula
        for (int c = 0; c < 3; ++c)
            colour[c] = std::uint8_t(((255 - colour[c]) * (255 - colour[3]) + 127) / 255);
}

// The kinds tiff_rows.h converts: unsigned gray, RGB or inks without alpha.
bool TiffPixels::plain() const
{
    // The sample count must equal the colour count because the row loops step by exactly that many
    // samples and would not skip extra ones.
    return m_form == Form::Unsigned && !m_alpha && m_samples == m_colours
           && (m_kind == Kind::Gray || m_kind == Kind::Rgb || m_kind == Kind::Cmyk);
}

void TiffPixels::convert(const std::uint8_t *samples, std::uint32_t count, std::uint8_t *out) const
{
    if (m_plain)
        return m_plain(samples, count, out);
    // Colour bytes written, which can differ from m_colours: a palette pixel stores one sample and
    // yields three, and inks with alpha store four and yield three.
    const int colours = BytesPerPixel(m_channels) - (m_alpha ? 1 : 0);
    std::size_t index = 0;
    for (std::uint32_t x = 0; x < count; ++x, index += m_samples) {
        // Alpha and colour are both read into locals before the pixel's first byte is written,
        // which is what lets `out` overlap `samples`.
        const std::uint8_t alpha = m_alpha ? level(samples, index + m_colours) : 255;
        std::uint8_t colour[4] = {};
        colourAt(samples, index, colour);
        // A colour above its alpha would exceed 255, so it is capped: 200 with alpha 100 gives
        // 510, stored as 255. Alpha 0 leaves the colour as it is and avoids dividing by zero.
        for (int c = 0; c < colours; ++c)
            *out++ = m_associated && alpha ? std::uint8_t(std::min(255, (colour[c] * 255 + alpha / 2) / alpha)) : colour[c];
        if (m_alpha)
            *out++ = alpha;
    }
}

} // namespace velmora::photo::tiff
