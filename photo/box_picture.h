// Internal to photo loading: the box picture made while a photo streams past, and the rules every
// reader shares (the size bound, orientation, the fit).
//
// A reader hands over the rows of its raster in stored orientation, in any order; BoxSampler
// area-averages them into the fitted picture, taking only a few rows for each row of the box,
// so a reader that can skip rows (strips, tiles, bands) asks wantsRow() first. Memory is the box
// itself, whatever the megapixels.
#pragma once

#include "photo_loading.h"

#include <QImage>
#include <QImageIOHandler>
#include <QSize>

#include <cstdint>
#include <vector>

namespace velmora::detail {

using Turn = QImageIOHandler::Transformations;

// Pictures larger than any camera or scanner makes are refused before anything is allocated.
inline constexpr std::int64_t kMaxPixels = 1'000'000'000;
inline constexpr std::int64_t kMaxSide = 1'000'000;

// Raises EInvalidGraphic when a claimed size is empty, negative or beyond the bounds above.
//   CheckPictureSize(100000, 100000) -> "Image too large: 100000 x 100000 pixels (at most 1000 megapixels)"
//   CheckPictureSize(0, 10)          -> "Image has no pixels"
void CheckPictureSize(std::int64_t width, std::int64_t height);

// The turn that shows a raster upright, for the orientation values of EXIF and TIFF (1 to 8):
//   1 -> none,  2 -> Mirror,  3 -> Rotate180,  4 -> Flip,
//   5 -> Flip | Rotate90,  6 -> Rotate90,  7 -> Mirror | Rotate90,  8 -> Rotate270;  else none
Turn OrientationTurn(unsigned orientation);

// The stored size seen upright: width and height swap for a quarter turn.
QSize Upright(QSize stored, Turn turn);

// Where the box picture of a raster of `stored` size goes: the fit of its upright size into the
// box, expressed in stored orientation (so a reader samples before turning).
QSize FitInStoredOrientation(QSize stored, Turn turn, QSize box);

// The finished load: the upright pixel size, and the box picture turned upright.
LoadedPhoto Finished(QSize stored, Turn turn, QImage storedPicture);

// Turns an image read in stored orientation upright.
QImage TurnedUpright(QImage image, Turn turn);

enum class Channels { Gray = 1, GrayAlpha = 2, Rgb = 3, Rgba = 4 };

class BoxSampler {
public:
    // Rows per box row taken from a tall source: enough to smooth noise, few enough to skip most.
    static constexpr std::uint32_t kRowsPerBoxRow = 4;

    // A raster of `source` pixels, 8 bits a channel, shrunk to `fit` (no larger than the source).
    BoxSampler(QSize source, QSize fit, Channels channels);

    QSize source() const { return m_source; }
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

    QSize m_source;
    QSize m_fit;
    int m_channels;
    std::vector<std::uint32_t> m_columnStart; // first source column of each box column, and the end
    std::vector<std::uint64_t> m_sums;        // per box pixel and channel; colour weighted by alpha
    std::vector<std::uint64_t> m_counts;      // source pixels summed into each box pixel
};

} // namespace velmora::detail
