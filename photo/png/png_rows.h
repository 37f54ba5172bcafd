// What happens to an unfiltered row on its way into the box: its samples become the sampler's
// 8-bit pixels.
//   Gray and palette rows of 1 to 8 bits go through a table of what each value becomes:
//     a 1-bit gray row 0b10100000, width 3 -> Gray 255, 0, 255 (into the box as bits, uncopied)
//     a 2-bit palette row, tRNS giving entry 1 alpha 0 -> Rgba, entry 1 as (r, g, b, 0)
//   8-bit rows without a tRNS colour are the pixels as they stand;
//   16-bit rows keep each sample's high byte; a tRNS colour (compared in full) adds alpha.
// Interlaced (Adam7) files: the passes read make a grid of the picture, every stepX-th column
// of every stepY-th row, and GridFor picks the fewest passes whose grid is at least four times
// the fit each way: fewer source pixels a box pixel than that alias (a grid of the fit's own size
// is one pixel in 64, point-sampled).
//   10000 x 8000 into 152 x 121  -> pass 1 alone, a 1250 x 1000 grid (steps 8, 8)
//   4000 x 3000 into 152 x 114   -> passes 1-3, a 1000 x 750 grid (steps 4, 4)
//   1000 x 800 into 152 x 121    -> every pass (steps 1, 1)
#pragma once

#include "core/box_sampler.h"
#include "png/png_chunks.h"

#include <QSize>

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace velmora::photo::png {

struct PackedRows {
    int depth = 8;                             // bits per pixel: 1, 2, 4 or 8
    Channels channels = Channels::Gray;        // what each pixel becomes
    std::array<std::uint8_t, 256 * 4> table{}; // pixel value -> `channels` bytes, at value * 4
};

// Gray of `depth` bits, scaled to 8; a value equal to `transparent` (if 0 or more) gets alpha 0.
PackedRows GrayRows(int depth, int transparent);
// Palette entries as RGB, or RGBA when `alphas` is given (entries past it stay opaque);
// indexes past the palette are black.
PackedRows PaletteRows(int depth, const std::uint8_t *rgb, int colours, const std::uint8_t *alphas, int alphaCount);

// Expands `width` pixels of a packed row into `out` (width * channels bytes).
void ExpandPacked(const PackedRows &rows, const std::uint8_t *packed, std::uint32_t width, std::uint8_t *out);

// One picture's rows made into the sampler's pixels.
class RowPixels {
public:
    // For rows of at most `width` pixels of the picture `header` describes.
    RowPixels(const Header &header, std::uint32_t width);
    Channels channels() const { return m_channels; }
    // `width` pixels of the unfiltered `row`, as the sampler takes them.
    const std::uint8_t *pixels(const std::uint8_t *row, std::uint32_t width);
    // A whole row y of the picture into the sampler.
    void addRow(BoxSampler &sampler, std::uint32_t y, const std::uint8_t *row);

private:
    enum class Kind { AsStored, Table, High16, Keyed8 };
    Kind m_kind = Kind::AsStored;
    int m_samples = 1;
    bool m_keyed = false;
    std::array<std::uint16_t, 3> m_key{};
    PackedRows m_table;
    Channels m_channels = Channels::Gray;
    std::vector<std::uint8_t> m_out;
};

struct Adam7Grid {
    int lastPass = 0;        // passes 0 .. lastPass are read
    std::uint32_t stepX = 8; // the grid's columns are the picture's columns 0, stepX, 2 stepX ...
    std::uint32_t stepY = 8;
    QSize size;              // the grid's size: every column and row of the picture these steps hit
};

// The grid of the fewest passes that is at least four times `fit` in both directions; every
// pass where none is.
Adam7Grid GridFor(QSize picture, QSize fit);

} // namespace velmora::photo::png
