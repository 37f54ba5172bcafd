// Bitmap files written byte by byte for the BMP reader's tests: any header size, bit depth,
// row order, bit fields and run-length coding, over a test picture that shows rows, columns,
// bit order and alpha; a palette as long as the depth allows, or shorter.
//   bmpFile({40, 8, 1, {}, false}, 37, 23)    -> a 37 x 23 RLE8 bitmap, bottom-up, 256 colours
//   bmpFile({40, 8, 0, {}, false, 2}, 37, 23) -> 8 bits a pixel, 2 colours declared and used
#pragma once

#include "photo_test_support.h"

#include <QByteArray>
#include <QList>
#include <QRgb>

#include <algorithm>
#include <bit>

namespace bmp_fixture {

using photo_test::le16;
using photo_test::le32;

struct Kind {
    int infoSize = 40;
    int bits = 24;
    quint32 compression = 0; // 0 plain, 1 RLE8, 2 RLE4, 3 bit fields
    QList<quint32> masks;    // red, green, blue[, alpha] when compression is 3
    bool topDown = false;
    int colours = 0; // the palette's length, declared in the header; 0: 2^bits, declared as 0
};

inline int paletteSize(const Kind &kind) { return kind.colours > 0 ? kind.colours : 1 << kind.bits; }

// Small test pictures vary from pixel to pixel; large ones, sampled, are made of flat blocks.
inline bool g_blocks = false;

// The palette index or the 32-bit ARGB colour of pixel (x, y) of the test picture: bands and
// diagonals, so that rows, columns and bit order all show; alpha varies too. Indices stay
// below `colours` when it is given.
inline quint32 pattern(int x, int y, int bits, int colours = 0)
{
    const quint32 v = g_blocks ? quint32((x / 100 + y / 100 * 3) * 29 & 0xFF)
                               : quint32((x / 3 + y / 2 + (x * y) % 5) & 0xFF);
    if (bits <= 8)
        return v % quint32(colours > 0 ? colours : 1 << bits);
    const quint32 alpha = g_blocks ? 0xFF : quint32(0x40 + (x + y) % 192);
    const quint32 colour = (v * 0x010203u) ^ (g_blocks ? 0 : (quint32(x * 40) << 8) ^ quint32(y * 9));
    return alpha << 24 | (colour & 0xFFFFFF);
}

inline QRgb paletteColour(int i) { return qRgb(i * 37 % 256, i * 91 % 256, 255 - i); }

// One pixel as the file's bytes for 16 and 32 bits: each channel put into its mask.
inline quint32 packed(QRgb c, const QList<quint32> &masks)
{
    const quint32 channels[] = {quint32(qRed(c)), quint32(qGreen(c)), quint32(qBlue(c)), quint32(qAlpha(c))};
    quint32 out = 0;
    for (int i = 0; i < masks.size(); ++i) {
        const quint32 mask = masks[i];
        if (mask == 0)
            continue;
        const int shift = std::countr_zero(mask);
        const int width = std::popcount(mask);
        out |= (channels[i] >> std::max(0, 8 - width)) << shift & mask;
    }
    return out;
}

inline QByteArray plainRow(const Kind &kind, int width, int y, const QList<quint32> &masks)
{
    QByteArray row;
    quint32 bitsHeld = 0, held = 0;
    for (int x = 0; x < width; ++x) {
        const quint32 p = pattern(x, y, kind.bits, kind.colours);
        if (kind.bits <= 8) {
            held = held << kind.bits | p;
            bitsHeld += quint32(kind.bits);
            if (bitsHeld == 8)
                row += char(held), held = bitsHeld = 0;
        } else if (kind.bits == 24) {
            row += char(p), row += char(p >> 8), row += char(p >> 16);
        } else {
            const quint32 v = packed(p, masks);
            row += kind.bits == 16 ? le16(v) : le32(v);
        }
    }
    if (bitsHeld)
        row += char(held << (8 - bitsHeld));
    while (row.size() % 4)
        row += '\0';
    return row;
}

// Runs of equal indices, and every third row in absolute mode; an end of line after each row.
inline QByteArray rleRow(const Kind &kind, int width, int y)
{
    QByteArray row;
    const bool nibbles = kind.bits == 4;
    auto nibble = [&](int x) { return char(pattern(x, y, 4, kind.colours)); };
    auto index = [&](int x) { return char(nibbles ? nibble(x) * 0x11 : pattern(x, y, 8, kind.colours)); };
    for (int x = 0; x < width;) {
        int n = 1;
        if (y % 3 == 0 && width - x >= 3) {
            n = std::min(width - x, 20);
            row += '\0', row += char(n);
            QByteArray literal;
            for (int i = 0; i < n; ++i) {
                const char v = nibbles ? nibble(x + i) : index(x + i);
                if (nibbles && i % 2)
                    literal.back() = char(literal.back() | v);
                else
                    literal += nibbles ? char(v << 4) : v;
            }
            row += literal + (literal.size() % 2 ? QByteArray(1, '\0') : QByteArray());
        } else {
            while (x + n < width && n < 255 && index(x + n) == index(x))
                ++n;
            row += char(n), row += index(x);
        }
        x += n;
    }
    return row + QByteArray("\0\0", 2);
}

inline QByteArray bmpFile(const Kind &kind, int width, int height)
{
    g_blocks = width > 152;
    QList<quint32> masks = kind.masks;
    if (masks.isEmpty() && kind.bits == 16)
        masks = {0x7C00, 0x3E0, 0x1F};
    if (masks.isEmpty() && kind.bits == 32)
        masks = {0xFF0000, 0xFF00, 0xFF};
    QByteArray info = le32(quint32(kind.infoSize));
    if (kind.infoSize == 12) {
        info += le16(quint32(width)) + le16(quint32(height)) + le16(1) + le16(quint32(kind.bits));
    } else {
        info += le32(quint32(width)) + le32(quint32(kind.topDown ? -height : height)) + le16(1)
                + le16(quint32(kind.bits)) + le32(kind.compression) + le32(0) + le32(2835) + le32(2835)
                + le32(quint32(kind.colours)) + le32(0);
        for (int i = 0; kind.compression == 3 && i < kind.masks.size(); ++i)
            info += le32(kind.masks[i]);
        info = info.leftJustified(kind.infoSize, '\0');
        if (kind.infoSize == 40 && kind.compression == 3)
            info = info.left(40) + le32(kind.masks[0]) + le32(kind.masks[1]) + le32(kind.masks[2]);
    }
    QByteArray palette;
    for (int i = 0; kind.bits <= 8 && i < paletteSize(kind); ++i) {
        const QRgb c = paletteColour(i);
        palette += char(qBlue(c)), palette += char(qGreen(c)), palette += char(qRed(c));
        if (kind.infoSize != 12)
            palette += '\0';
    }
    QByteArray pixels;
    for (int row = 0; row < height; ++row) {
        const int y = kind.topDown ? row : height - 1 - row;
        pixels += kind.compression == 1 || kind.compression == 2 ? rleRow(kind, width, y) : plainRow(kind, width, y, masks);
    }
    if (kind.compression == 1 || kind.compression == 2)
        pixels += QByteArray("\0\1", 2);
    const quint32 offset = quint32(14 + info.size() + palette.size());
    return "BM" + le32(offset + quint32(pixels.size())) + le32(0) + le32(offset) + info + palette + pixels;
}

} // namespace bmp_fixture
