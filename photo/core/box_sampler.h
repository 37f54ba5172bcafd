// The box picture made while a photo streams past.
//
// A reader hands over the rows of its raster in stored orientation, in any order; BoxSampler
// area-averages them into the fitted picture, taking only a few rows for each row of the box,
// so a reader that can skip rows (strips, tiles, bands) asks wantsRow() first. Memory is the box
// itself, whatever the megapixels.
//   a 4000 x 3000 RGB raster fitted to 152 x 114: rows 0, 7, 13, 20 … feed box row 0 …
#pragma once

#include <QImage>
#include <QSize>

#include <cstdint>
#include <vector>

namespace velmora::photo {

enum class Channels { Gray = 1, GrayAlpha = 2, Rgb = 3, Rgba = 4 };

class BoxSampler {
public:
    // Rows per box row taken from a tall source: enough to smooth noise, few enough to skip most.
    static constexpr std::uint32_t kRowsPerBoxRow = 4;

    // A raster of `source` pixels, 8 bits a channel, shrunk to `fit` (no larger than the source).
    BoxSampler(QSize source, QSize fit, Channels channels);

    QSize source() const { return m_source; }
    Channels channels() const { return Channels(m_channels); }
    bool wantsRow(std::uint32_t y) const;
    // The first wanted row at or after y; source().height() when none is left.
    std::uint32_t nextWantedRow(std::uint32_t y) const;
    // Row y: source().width() pixels of `channels` bytes each (alpha not premultiplied).
    void addRow(std::uint32_t y, const std::uint8_t *pixels);
    // A part of row y: `count` pixels from column x (a tile's share of the row). A row's parts may
    // come in any order; each column once.
    void addRowPart(std::uint32_t y, std::uint32_t x, std::uint32_t count, const std::uint8_t *pixels);
    // Whether every row of the box has received at least one source row.
    bool complete() const;
    // The fitted picture in stored orientation (null for an empty fit).
    QImage picture() const;

private:
    std::uint32_t boxRowOf(std::uint32_t y) const;
    std::uint32_t firstRowOf(std::uint32_t boxRow) const;
    void addRun(std::uint64_t *sum, const std::uint8_t *pixel, std::uint32_t run) const;

    QSize m_source;
    QSize m_fit;
    int m_channels;
    bool m_alpha;
    std::vector<std::uint32_t> m_columnStart; // first source column of each box column, and the end
    std::vector<std::uint64_t> m_sums;        // per box pixel and channel; colour weighted by alpha
    std::vector<std::uint64_t> m_counts;      // source pixels summed into each box pixel
};

} // namespace velmora::photo
