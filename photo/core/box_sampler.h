// The box picture made while a photo streams past.
//
// A reader hands over the rows of its raster in stored orientation, in any order; BoxSampler
// averages every source pixel it is given into the box pixel under the source pixel's centre,
// so each box pixel is the rounded mean of the source pixels it covers. Rows that cost only
// their decoding (RowCost::DecodedAnyway) are all wanted; where skipping a row saves reading the
// file (RowCost::Skippable: uncompressed colour rows), a few evenly spread rows of each box row
// are wanted, enough that thin lines still show. A reader asks wantsRow() / nextWantedRow()
// first. Memory is the box itself, whatever the megapixels.
//   source rows 0, 1, 1 behind one box pixel -> 1 (the mean 0.67, rounded; .5 rounds up)
#pragma once

#include <QImage>
#include <QSize>

#include <cstdint>
#include <vector>

namespace velmora::photo {

// What each source pixel holds, 8 bits a channel. Cmyk: ink amounts (0 none, 255 full), made
// sRGB through the file's profile, or by the plain formula when it has none.
enum class Channels { Gray = 1, GrayAlpha = 2, Rgb = 3, Rgba = 4, Cmyk = 5 };

inline int BytesPerPixel(Channels channels) { return channels == Channels::Cmyk ? 4 : int(channels); }

enum class RowCost { DecodedAnyway, Skippable };

class BoxSampler {
public:
    // A raster of `source` pixels, shrunk to `fit` (no larger than the source).
    BoxSampler(QSize source, QSize fit, Channels channels, RowCost cost = RowCost::DecodedAnyway);

    QSize source() const { return m_source; }
    Channels channels() const { return m_kind; }
    bool wantsRow(std::uint32_t y) const;
    // The first wanted row at or after y; source().height() when none is left.
    std::uint32_t nextWantedRow(std::uint32_t y) const;
    // Row y: source().width() pixels of BytesPerPixel(channels) bytes each (alpha not
    // premultiplied). Every row handed over counts, wanted or not.
    void addRow(std::uint32_t y, const std::uint8_t *pixels);
    // A part of row y: `count` pixels from column x (a tile's share of the row). A row's parts may
    // come in any order; each column once.
    void addRowPart(std::uint32_t y, std::uint32_t x, std::uint32_t count, const std::uint8_t *pixels);
    // `count` pixels of row y at columns x, x + step, x + 2 step ... (an interlaced pass's row);
    // the row's other columns come in other calls, each column once.
    //   Adam7's second pass: addRowStrided(y, 4, 8, count, pixels) -> columns 4, 12, 20 ...
    void addRowStrided(std::uint32_t y, std::uint32_t x, std::uint32_t step, std::uint32_t count, const std::uint8_t *pixels);
    // A row of one bit a pixel, the first pixel in the high bit of bits[0]: pixels of bit 0 take
    // `zero`, of bit 1 `one` (each a pixel of the sampler's channels). Counted a span at a time.
    //   a 1-bit line-art row, 0 white: addBitRow(y, bits, white, black)
    void addBitRow(std::uint32_t y, const std::uint8_t *bits, const std::uint8_t *zero, const std::uint8_t *one);
    void addBitRowPart(std::uint32_t y, std::uint32_t x, std::uint32_t count, const std::uint8_t *bits,
                       const std::uint8_t *zero, const std::uint8_t *one);
    // Whether every row of the box has received at least one source pixel.
    bool complete() const;
    // The fitted picture in stored orientation (null for an empty fit): Grayscale8, RGB888 or
    // RGBA8888; a Cmyk sampler gives its averaged inks through cmykBox() instead.
    QImage picture() const;
    // The format picture() gives (none for CMYK).
    QImage::Format pictureFormat() const;
    // The averaged ink amounts of a Cmyk sampler, 4 bytes a box pixel, row by row.
    std::vector<std::uint8_t> cmykBox() const;

private:
    std::uint32_t boxRowOf(std::uint32_t y) const;
    std::uint32_t firstRowOf(std::uint32_t boxRow) const;
    template <class Add> void forEachCell(std::uint32_t y, std::uint32_t x, std::uint32_t count, Add add);
    void addRun(std::uint64_t *sum, const std::uint8_t *pixel, std::uint32_t run) const;
    void addCopies(std::uint64_t *sum, const std::uint8_t *pixel, std::uint64_t copies) const;
    void meanOf(size_t cell, std::uint8_t *out) const;

    QSize m_source;
    QSize m_fit;
    int m_channels; // bytes a pixel
    Channels m_kind;
    bool m_alpha;
    RowCost m_cost;
    std::vector<std::uint32_t> m_columnStart; // first source column of each box column, and the end
    std::vector<std::uint64_t> m_sums;        // per box pixel and channel; colour weighted by alpha
    std::vector<std::uint64_t> m_counts;      // source pixels summed into each box pixel
};

} // namespace velmora::photo
