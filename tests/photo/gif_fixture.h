// GIFs written byte by byte for the GIF reader's tests: LZW codes as an encoder writes them
// (the table, the growing code width, the clear when full), global or local colour tables,
// interlaced rows, a transparent index.
//   gifOf({QSize(9, 11), colourRamp(8), pattern(QSize(9, 11), 8), false, true}) -> an interlaced GIF
#pragma once

#include "photo_test_support.h"

#include <QImage>
#include <QList>

#include <map>

namespace gif_fixture {

using photo_test::le16;
using photo_test::le32;

// LZW codes as a GIF encoder writes them: the table grows one code behind the decoder's view, the
// code width steps up as the decoder expects, and a full table is cleared, or, `keepFullTable`,
// kept as it is for the rest of the image (12-bit codes, no new strings).
inline QByteArray lzwCodes(const QList<int> &pixels, int minCodeSize, bool keepFullTable = false)
{
    QByteArray packed;
    quint32 bits = 0;
    int held = 0, width = minCodeSize + 1;
    const int clear = 1 << minCodeSize;
    const auto put = [&](int code) {
        bits |= quint32(code) << held;
        for (held += width; held >= 8; held -= 8)
            packed += char(bits & 0xFF), bits >>= 8;
    };
    std::map<std::pair<int, int>, int> table;
    int next = clear + 2, prefix = -1;
    bool sinceClear = false; // a code put since the last clear: the decoder's table grows at the next
    const auto grow = [&] {
        if (++next > (1 << width) && width < 12)
            ++width;
    };
    put(clear);
    for (int pixel : pixels) {
        if (prefix >= 0 && table.count({prefix, pixel})) {
            prefix = table[{prefix, pixel}];
            continue;
        }
        if (prefix >= 0) {
            put(prefix);
            sinceClear = true;
            if (keepFullTable && next == 4096) {
                prefix = pixel;
                continue;
            }
            table[{prefix, pixel}] = next;
            grow();
            if (next == 4096 && !keepFullTable) {
                put(clear);
                table.clear();
                next = clear + 2, width = minCodeSize + 1, sinceClear = false;
            }
        }
        prefix = pixel;
    }
    put(prefix);
    if (sinceClear && next < 4096)
        grow();
    put(clear + 1);
    if (held > 0)
        packed += char(bits & 0xFF);
    return packed;
}

// Bytes as a chain of data sub-blocks, after the LZW code size.
inline QByteArray subBlocks(const QByteArray &data, int codeSize)
{
    QByteArray blocks(1, char(codeSize));
    for (qsizetype at = 0; at < data.size(); at += 255)
        blocks += char(std::min<qsizetype>(255, data.size() - at)) + data.mid(at, 255);
    return blocks + '\0';
}

// A one-image GIF of `indices` (row by row, top first) in `colours`: its table global or its
// own, its rows interlaced or not, and one index transparent or none.
struct GifImage {
    QSize size;
    QList<QRgb> colours; // a power of two of them, 2 to 256
    QList<int> indices;
    bool localTable = false;
    bool interlaced = false;
    int transparent = -1;
    bool keepFullTable = false;
};

inline int tableBits(const QList<QRgb> &colours)
{
    int bits = 1;
    while ((1 << bits) < colours.size())
        ++bits;
    return bits;
}

inline QByteArray colourTable(const QList<QRgb> &colours)
{
    QByteArray table;
    for (QRgb colour : colours)
        table += char(qRed(colour)) + QByteArray(1, char(qGreen(colour))) + char(qBlue(colour));
    return table;
}

// The rows of an interlaced image in the order the file holds them.
inline QList<int> inFileOrder(const GifImage &image)
{
    if (!image.interlaced)
        return image.indices;
    QList<int> ordered;
    for (auto [start, step] : {std::pair(0, 8), std::pair(4, 8), std::pair(2, 4), std::pair(1, 2)}) {
        for (int y = start; y < image.size.height(); y += step)
            ordered += image.indices.mid(y * image.size.width(), image.size.width());
    }
    return ordered;
}

inline QByteArray gifOf(const GifImage &image)
{
    const int bits = tableBits(image.colours);
    const char tableFlags = char(0x80 | (bits - 1));
    QByteArray gif = "GIF89a" + le16(quint32(image.size.width())) + le16(quint32(image.size.height()));
    gif += QByteArray(1, image.localTable ? '\0' : tableFlags) + QByteArray("\0\0", 2);
    if (!image.localTable)
        gif += colourTable(image.colours);
    if (image.transparent >= 0)
        gif += QByteArray("\x21\xF9\x04\x01\0\0", 6) + char(image.transparent) + '\0';
    gif += '\x2C' + le32(0) + le16(quint32(image.size.width())) + le16(quint32(image.size.height()));
    gif += char((image.localTable ? tableFlags : 0) | (image.interlaced ? 0x40 : 0));
    if (image.localTable)
        gif += colourTable(image.colours);
    const int codeSize = std::max(bits, 2);
    return gif + subBlocks(lzwCodes(inFileOrder(image), codeSize, image.keepFullTable), codeSize) + ';';
}

// Indices that change along both axes, so a row out of place or a swapped colour shows.
inline QList<int> pattern(QSize size, int colours)
{
    QList<int> indices;
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x)
            indices += (x / 3 + y * y / 5 + (x * y) % 7) % colours;
    }
    return indices;
}

// Indices repeating every `period` pixels across the rows: long strings, many of them begun in
// one row and ended in the next.
inline QList<int> repeating(QSize size, int period, int colours)
{
    QList<int> indices;
    for (int i = 0; i < size.width() * size.height(); ++i)
        indices += (i % period) * colours / period;
    return indices;
}

inline QList<QRgb> colourRamp(int count)
{
    QList<QRgb> colours;
    for (int i = 0; i < count; ++i)
        colours += qRgb((i * 37) % 256, (i * 91 + 40) % 256, 255 - (i * 13) % 256);
    return colours;
}



} // namespace gif_fixture
