// Icon files put together here for the icon readers' tests: directories of PNG and bitmap
// entries (a bitmap entry written byte by byte, with its AND mask), ICNS element chains, and the
// run lengths and planes of ICNS pixel elements.
//   makeIco({{256, pngOf(256, Qt::red)}, {32, dibOf(picture, 8)}})  -> a two-entry .ico
//   makeIcns(icnsElement("is32", rgbRuns(picture)))                  -> a one-element .icns
#pragma once

#include "photo_test_support.h"

#include <QImage>

#include <vector>

namespace icon_fixture {

using photo_test::be32;
using photo_test::encoded;
using photo_test::le16;
using photo_test::le32;
using photo_test::solid;


inline QByteArray pngOf(int side, QColor colour) { return encoded(solid(QSize(side, side), colour), "png"); }

struct IconImage {
    int claimedWidth; // as the directory says; 256 is written as 0
    QByteArray bytes;
    qint64 offset = -1; // where the directory says it is; -1: where it is put
    qint64 size = -1;   // what the directory says its size is; -1: its bytes' size
};

// An ICO (type 1) or CUR (type 2) file of the given images, in that order.
inline QByteArray makeIco(const std::vector<IconImage> &images, char type = 1)
{
    QByteArray directory = QByteArray("\0\0", 2) + type + '\0' + char(images.size() & 0xFF) + char(images.size() >> 8);
    QByteArray data;
    const qint64 start = 6 + 16 * qint64(images.size());
    for (const IconImage &image : images) {
        directory += char(image.claimedWidth & 0xFF) + QByteArray(1, char(image.claimedWidth & 0xFF));
        directory += QByteArray("\0\0\x01\0\x20\0", 6) + le32(quint32(image.size >= 0 ? image.size : image.bytes.size()));
        directory += le32(quint32(image.offset >= 0 ? image.offset : start + data.size()));
        data += image.bytes;
    }
    return directory + data;
}

inline QByteArray icnsElement(const char *type, const QByteArray &payload)
{
    return QByteArray(type) + be32(quint32(8 + payload.size())) + payload;
}

inline QByteArray makeIcns(const QByteArray &elements)
{
    return "icns" + be32(quint32(8 + elements.size())) + elements;
}


// A picture that shows rows, columns and transparency: a few colours, some pixels clear.
inline QImage iconPicture(QSize size, int colours, bool clear)
{
    QImage image(size, QImage::Format_ARGB32);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            const int i = (x / 2 + y * 3 + x * y) % colours;
            const bool transparent = clear && (x + 2 * y) % 7 == 0;
            image.setPixel(x, y, transparent ? 0u : qRgb(i * 37 % 256, i * 91 % 256, 255 - i * 5 % 256));
        }
    }
    return image;
}

// A bitmap entry of `image`: the info header (height doubled for the mask), a palette for the
// indexed depths, the colour rows bottom-up, then the AND mask (set where `image` is clear).
// 32 bits keep the alpha channel, or 0 there (`alphaChannel` false) and leave it to the mask.
inline QByteArray dibOf(const QImage &image, int bits, bool alphaChannel = true, bool withMask = true)
{
    const int w = image.width(), h = image.height();
    QList<QRgb> palette;
    for (int y = 0; bits <= 8 && y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (!palette.contains(image.pixel(x, y) | 0xFF000000u))
                palette += image.pixel(x, y) | 0xFF000000u;
        }
    }
    if (bits <= 8 && palette.size() > (1 << bits))
        qFatal("too many colours for %d bits", bits);
    QByteArray dib = le32(40) + le32(quint32(w)) + le32(quint32(2 * h)) + le16(1) + le16(quint32(bits)) + le32(0)
                     + le32(0) + le32(0) + le32(0) + le32(bits <= 8 ? quint32(palette.size()) : 0) + le32(0);
    for (QRgb c : palette)
        dib += char(qBlue(c)) + QByteArray(1, char(qGreen(c))) + char(qRed(c)) + '\0';
    for (int y = h - 1; y >= 0; --y) {
        QByteArray row;
        quint32 held = 0;
        int count = 0;
        for (int x = 0; x < w; ++x) {
            const QRgb c = image.pixel(x, y);
            if (bits <= 8) {
                held = held << bits | quint32(palette.indexOf(c | 0xFF000000u));
                if ((count += bits) == 8)
                    row += char(held), held = 0, count = 0;
            } else {
                row += char(qBlue(c)) + QByteArray(1, char(qGreen(c))) + char(qRed(c));
                if (bits == 32)
                    row += char(alphaChannel ? qAlpha(c) : 0);
            }
        }
        if (count > 0)
            row += char(held << (8 - count));
        dib += row + QByteArray((4 - row.size() % 4) % 4, '\0');
    }
    for (int y = h - 1; withMask && y >= 0; --y) {
        QByteArray row((w + 31) / 32 * 4, '\0');
        for (int x = 0; x < w; ++x) {
            if (qAlpha(image.pixel(x, y)) == 0)
                row[x / 8] = char(row[x / 8] | (0x80 >> (x % 8)));
        }
        dib += row;
    }
    return dib;
}

// `image` as the box shows it: drawn where nothing is clear when the entry has no alpha.
inline QImage opaque(const QImage &image)
{
    QImage copy = image;
    for (int y = 0; y < copy.height(); ++y) {
        for (int x = 0; x < copy.width(); ++x)
            copy.setPixel(x, y, copy.pixel(x, y) | 0xFF000000u);
    }
    return copy;
}

// One plane in ICNS run lengths: runs of 3 to 130 equal bytes, literals of 1 to 128.
inline QByteArray runLengths(const QByteArray &plane)
{
    QByteArray out;
    qsizetype at = 0;
    while (at < plane.size()) {
        qsizetype run = 1;
        while (at + run < plane.size() && run < 130 && plane[at + run] == plane[at])
            ++run;
        if (run >= 3) {
            out += char(run + 125) + QByteArray(1, plane[at]);
            at += run;
            continue;
        }
        qsizetype literal = 0;
        while (at + literal < plane.size() && literal < 128
               && !(at + literal + 2 < plane.size() && plane[at + literal] == plane[at + literal + 1]
                    && plane[at + literal] == plane[at + literal + 2]))
            ++literal;
        out += char(literal - 1) + plane.mid(at, literal);
        at += literal;
    }
    return out;
}

// The planes of `image`: 0 alpha, 1 red, 2 green, 3 blue.
inline QByteArray planeOf(const QImage &image, int channel)
{
    QByteArray plane;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            plane += char(channel == 0 ? qAlpha(c) : channel == 1 ? qRed(c) : channel == 2 ? qGreen(c) : qBlue(c));
        }
    }
    return plane;
}

inline QByteArray rgbRuns(const QImage &image) { return runLengths(planeOf(image, 1)) + runLengths(planeOf(image, 2)) + runLengths(planeOf(image, 3)); }

} // namespace icon_fixture
