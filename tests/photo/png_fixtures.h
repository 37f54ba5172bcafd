// PNG files made byte by byte for the PNG tests, so that every kind exists: each colour type
// and bit depth, tRNS, Adam7, and every row filter (the rows cycle through the five). Also the
// box a faithful decode gives: Qt's full decode averaged by the same box sampler.
//   makePng({2, 16, false}, QSize(300, 200), false) -> a 16-bit RGB PNG of smooth ramps
//   pngFile(ihdr(1000000, 100, 8, 0), {pngChunk("IDAT", {})}) -> a PNG with an empty IDAT
#pragma once

#include "photo_test_support.h"
#include "core/box_sampler.h"
#include "png/png_rows.h"

#include <QImageReader>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace png_fixtures {

using photo_test::be32;
using photo_test::pngChunk;

struct Kind {
    int colourType; // 0 gray, 2 RGB, 3 palette, 4 gray + alpha, 6 RGBA
    int depth;
    bool transparency; // a tRNS chunk
};

inline int samplesOf(int colourType) { return colourType == 2 ? 3 : colourType == 4 ? 2 : colourType == 6 ? 4 : 1; }

// Smooth ramps across the picture, with a little noise, so that every filter has work to do.
inline int sampleAt(const Kind &kind, int x, int y, int channel, QSize size)
{
    const int top = (1 << kind.depth) - 1;
    const double ramps[] = {double(x) / size.width(), double(y) / size.height(),
                            double(x + y) / (size.width() + size.height()), 1.0 - 0.5 * double(y) / size.height()};
    const int which = kind.colourType == 4 && channel == 1 ? 3 : channel;
    // Noise of a few levels, so that neighbours often tie in the Paeth predictor.
    const int noise = int((quint32(x) * 73856093u ^ quint32(y) * 19349663u ^ quint32(channel) * 83492791u) >> 7) % 9 - 4;
    return std::clamp(int(std::lround(ramps[which] * top)) + (kind.depth >= 8 ? noise : 0), 0, top);
}

// One row of samples (or palette indexes) packed as PNG packs them, without a filter byte.
inline QByteArray packedRow(const Kind &kind, QSize size, int y, const std::vector<int> &columns)
{
    QByteArray row;
    quint32 bits = 0;
    int held = 0;
    for (int x : columns) {
        for (int c = 0; c < samplesOf(kind.colourType); ++c) {
            const int value = sampleAt(kind, x, y, c, size);
            if (kind.depth == 16) {
                row += char(value >> 8), row += char(value & 0xFF);
                continue;
            }
            bits = bits << kind.depth | quint32(value);
            held += kind.depth;
            if (held == 8)
                row += char(bits), bits = 0, held = 0;
        }
    }
    if (held > 0)
        row += char(bits << (8 - held));
    return row;
}

// `row` filtered with `filter` against `above` (the row before, unfiltered; empty for none).
inline QByteArray filtered(const QByteArray &row, const QByteArray &above, int filter, int step)
{
    QByteArray out(1, char(filter));
    const auto at = [](const QByteArray &bytes, qsizetype i) { return i >= 0 && i < bytes.size() ? int(quint8(bytes[i])) : 0; };
    for (qsizetype i = 0; i < row.size(); ++i) {
        const int a = at(row, i - step), b = at(above, i), c = at(above, i - step);
        const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
        const int paeth = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
        const int predicted[5] = {0, a, b, (a + b) / 2, paeth};
        out += char(quint8(int(quint8(row[i])) - predicted[filter]));
    }
    return out;
}

// The filtered rows of the picture (each pass's, when interlaced), their filters taken in turn
// from `filters` (0 to 4 unless told).
inline QByteArray filteredRows(const Kind &kind, QSize size, bool interlaced, const std::vector<int> &filters = {0, 1, 2, 3, 4})
{
    static const int start[2][7] = {{0, 4, 0, 2, 0, 1, 0}, {0, 0, 4, 0, 2, 0, 1}};
    static const int step[2][7] = {{8, 8, 4, 4, 2, 2, 1}, {8, 8, 8, 4, 4, 2, 2}};
    const int filterStep = std::max(1, samplesOf(kind.colourType) * kind.depth / 8);
    QByteArray raw;
    int rowNumber = 0;
    for (int pass = 0; pass < (interlaced ? 7 : 1); ++pass) {
        std::vector<int> columns;
        for (int x = interlaced ? start[0][pass] : 0; x < size.width(); x += interlaced ? step[0][pass] : 1)
            columns.push_back(x);
        QByteArray above;
        for (int y = interlaced ? start[1][pass] : 0; !columns.empty() && y < size.height();
             y += interlaced ? step[1][pass] : 1) {
            const QByteArray row = packedRow(kind, size, y, columns);
            raw += filtered(row, above, filters[std::size_t(rowNumber++) % filters.size()], filterStep);
            above = row;
        }
    }
    return raw;
}

inline QByteArray zlibOf(const QByteArray &raw) { return qCompress(raw).mid(4); } // without Qt's length

inline QByteArray ihdr(quint32 width, quint32 height, int depth, int colourType, bool interlaced = false)
{
    return pngChunk("IHDR", be32(width) + be32(height) + char(depth) + char(colourType) + QByteArray(2, '\0')
                                + char(interlaced));
}

// The signature, `header`, then `chunks` and IEND.
inline QByteArray pngFile(const QByteArray &header, const QList<QByteArray> &chunks)
{
    QByteArray png = QByteArray("\x89PNG\r\n\x1a\n", 8) + header;
    for (const QByteArray &chunk : chunks)
        png += chunk;
    return png + pngChunk("IEND", {});
}

// The PLTE and tRNS chunks a kind needs: a gray or RGB tRNS names the colour a third of the
// way into the picture, so that some pixels take it.
inline QList<QByteArray> paletteAndTransparency(const Kind &kind, QSize size)
{
    QByteArray key;
    for (int c = 0; c < samplesOf(kind.colourType); ++c)
        key += be32(quint32(sampleAt(kind, size.width() / 3, size.height() / 3, c, size))).right(2);
    QList<QByteArray> chunks;
    if (kind.colourType == 3) {
        QByteArray palette;
        const int top = (1 << kind.depth) - 1;
        for (int i = 0; i <= top; ++i) // a gray ramp with a red tint
            palette += char(255 * i / top), palette += char(200 * i / top), palette += char(100 * i / top);
        chunks << pngChunk("PLTE", palette);
    }
    if (kind.transparency && kind.colourType == 3)
        chunks << pngChunk("tRNS", QByteArray("\x00\x40\x80", 3)); // the first three entries see-through
    if (kind.transparency && (kind.colourType == 0 || kind.colourType == 2))
        chunks << pngChunk("tRNS", key);
    return chunks;
}

// A PNG of `kind`, its image data split into IDAT chunks of at most `idatBytes` bytes.
inline QByteArray makePng(const Kind &kind, QSize size, bool interlaced, const QList<QByteArray> &before = {},
                          int idatBytes = 1 << 30, const std::vector<int> &filters = {0, 1, 2, 3, 4})
{
    QList<QByteArray> chunks = before + paletteAndTransparency(kind, size);
    const QByteArray data = zlibOf(filteredRows(kind, size, interlaced, filters));
    for (qsizetype at = 0; at < data.size(); at += idatBytes)
        chunks << pngChunk("IDAT", data.mid(at, idatBytes));
    return pngFile(ihdr(quint32(size.width()), quint32(size.height()), kind.depth, kind.colourType, interlaced), chunks);
}

// The whole picture as a faithful reader decodes it: Qt's, or ImageMagick's where Qt errs (Qt 6.4
// makes a 16-bit tRNS colour's neighbours see-through).
inline QImage fullDecode(const QString &path, bool byImageMagick)
{
    if (byImageMagick) {
        const QByteArray size = photo_test::runTool("identify", {"-format", "%w %h", path});
        const QByteArray rgba = photo_test::runTool("convert", {path, "-depth", "8", "rgba:-"});
        const QList<QByteArray> sides = size.split(' ');
        QImage image(sides[0].toInt(), sides[1].toInt(), QImage::Format_RGBA8888);
        if (rgba.size() != image.sizeInBytes())
            qFatal("convert gave %d bytes", int(rgba.size()));
        std::memcpy(image.bits(), rgba.constData(), std::size_t(rgba.size()));
        return image;
    }
    QImageReader reader(path, "png");
    const QImage image = reader.read().convertToFormat(QImage::Format_RGBA8888);
    if (image.isNull())
        qFatal("Qt cannot read the fixture: %s", qPrintable(reader.errorString()));
    return image;
}

// The box of a faithful decode: the pixels of the passes read (all of them, or the grid `grid`
// names) averaged into `fit` by the box sampler.
inline QImage referenceBox(const QString &path, QSize fit, const velmora::photo::png::Adam7Grid &grid,
                           bool byImageMagick = false)
{
    const QImage image = fullDecode(path, byImageMagick);
    velmora::photo::BoxSampler sampler(grid.size, fit, velmora::photo::Channels::Rgba);
    std::vector<std::uint8_t> row(std::size_t(grid.size.width()) * 4);
    for (int y = 0; y < grid.size.height(); ++y) {
        const std::uint8_t *line = image.constScanLine(y * int(grid.stepY));
        for (int x = 0; x < grid.size.width(); ++x)
            std::memcpy(&row[std::size_t(x) * 4], line + std::size_t(x) * grid.stepX * 4, 4);
        sampler.addRow(std::uint32_t(y), row.data());
    }
    return sampler.picture();
}

// The largest difference of any channel between two pictures of one size; pictures of two sizes
// (a null one too) differ as much as can be.
inline int largestDifference(const QImage &a, const QImage &b)
{
    if (a.size() != b.size() || a.isNull())
        return 256;
    const QImage x = a.convertToFormat(QImage::Format_RGBA8888), y = b.convertToFormat(QImage::Format_RGBA8888);
    int largest = 0;
    for (int row = 0; row < x.height(); ++row) {
        for (int i = 0; i < x.width() * 4; ++i)
            largest = std::max(largest, std::abs(int(x.constScanLine(row)[i]) - int(y.constScanLine(row)[i])));
    }
    return largest;
}

} // namespace png_fixtures
