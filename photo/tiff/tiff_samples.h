// How the stored samples of a TIFF page become the 8-bit pixels the
// box sampler takes, for the kinds read without libtiff's RGBA conversion.
//
// Chunky (or single-sample) pages: grey (min-is-black or min-is-white), palette, RGB and CMYK
// inks, each with an optional alpha sample (associated alpha is divided out). Samples may be
// unsigned integers of 1 to 32 bits (scaled by their depth; 24-bit ones are 3-byte words in the
// machine's order, as libtiff leaves them), signed integers of 8, 16 or 32 bits (negative ones
// read as 0), or floating point of 16, 32 or 64 bits (0 to 1, clamped; NaN as 0).
// CMYK without alpha stays inks, for the file's profile; with alpha it becomes RGB by the plain
// formula. JPEG-compressed YCbCr pages are asked of libtiff as RGB.
//   8-bit RGB  [200 30 30]             -> Rgb  [200 30 30]
//   4-bit grey min-is-white [0x3_]     -> Gray [204]          (3 of 15, inverted)
//   32-bit float grey [0.5] / [-1] / [NaN] / [7] -> Gray [128] / [0] / [0] / [255]
//   8-bit CMYK [0 255 255 0]           -> Cmyk [0 255 255 0]
//   8-bit RGBA associated [100 0 0 128] -> Rgba [199 0 0 128]
#pragma once

#include "core/box_sampler.h"
#include "tiff/tiff_rows.h"

#include <cstdint>
#include <optional>
#include <vector>

#include <tiffio.h>

namespace velmora::photo::tiff {

class TiffPixels {
public:
    // The conversion for the current page of `tiff`; nothing for a kind left to libtiff's RGBA
    // conversion (planar pages, subsampled YCbCr, Lab, LogLuv, old-style JPEG…).
    static std::optional<TiffPixels> For(TIFF *tiff);
    // The same for a planar page of whole-byte samples, its planes' rows interleaved by the caller.
    static std::optional<TiffPixels> ForInterleavedPlanes(TIFF *tiff);

    Channels channels() const { return m_channels; }
    // Bits of one stored pixel (all its samples).
    std::uint32_t bitsPerPixel() const { return m_bits * m_samples; }
    // Whether a row is one bit a pixel, 0 and 1 standing for the two pixels of bitLevels().
    bool oneBit() const { return m_bits == 1 && m_samples == 1 && m_kind != Kind::Palette; }
    // Whether the box must see every row: line art, grey and palette pages, where a thin line or
    // a dither is the picture and skipping rows would band it or lose it.
    bool everyRowCounts() const { return bitsPerPixel() < 8 || (m_kind != Kind::Rgb && m_kind != Kind::Cmyk); }
    void bitLevels(std::uint8_t zero[4], std::uint8_t one[4]) const; // zeros unless oneBit()
    // `count` pixels of one stored row, starting at a byte boundary, into channels() bytes each.
    // `out` may be `samples` or before it where a pixel converted is no larger than stored.
    void convert(const std::uint8_t *samples, std::uint32_t count, std::uint8_t *out) const;
    // For a page whose codec stores rows as differences from the pixel before (the horizontal
    // predictor of LZW, deflate, ZSTD, LZMA), the loop that sums and converts them in one pass,
    // given the rows as stored; nullptr where this kind has none (then libtiff sums them).
    RowLoop differencesLoop() const { return m_differences; }

    struct Layout; // the tags that say how samples are stored

private:
    enum class Kind { Gray, GrayInverted, Palette, Rgb, Cmyk };
    enum class Form { Unsigned, Signed, Float };

    static std::optional<TiffPixels> of(TIFF *tiff, Layout layout);
    bool takeKind(const Layout &layout);
    bool takeForm(const Layout &layout);
    bool takeColourMap(TIFF *tiff, const Layout &layout);
    void takeAlpha(const Layout &layout);

    std::uint32_t sample(const std::uint8_t *samples, std::size_t index) const;
    std::uint8_t level(const std::uint8_t *samples, std::size_t index) const;
    void colourAt(const std::uint8_t *samples, std::size_t index, std::uint8_t colour[4]) const;
    std::uint8_t eightBit(std::uint32_t value) const;
    std::uint8_t paletteEntry(const std::uint16_t *map, std::uint32_t index) const;
    bool plain() const;

    Kind m_kind = Kind::Gray;
    Form m_form = Form::Unsigned;
    Channels m_channels = Channels::Gray;
    std::uint32_t m_bits = 8;
    std::uint32_t m_samples = 1; // per pixel, as stored
    std::uint32_t m_colours = 1; // colour samples before the alpha one
    bool m_alpha = false;
    bool m_associated = false;
    const std::uint16_t *m_map[3] = {nullptr, nullptr, nullptr};
    bool m_map8 = false; // a colour map written with 8-bit entries, as some writers do
    RowLoop m_plain = nullptr;       // the common kinds' own loop (tiff_rows.h)
    RowLoop m_differences = nullptr; // the same for rows stored as differences
};

} // namespace velmora::photo::tiff
