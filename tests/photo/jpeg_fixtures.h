// Small JPEG fixtures for jpeg_test.cpp: pictures with a colour per quadrant, files written by
// Qt or by libjpeg's and ImageMagick's tools, and JPEGs cut into marker segments to make
// hostile files by hand.
#pragma once

#include "photo_test_support.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QList>
#include <QPainter>

namespace fixtures {

// Top left red, top right green, bottom left blue, bottom right yellow.
inline const QColor kQuadrants[4] = {QColor(220, 30, 30), QColor(30, 200, 60), QColor(40, 60, 220), QColor(230, 220, 40)};

inline QImage quadrants(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    const int w = size.width() / 2, h = size.height() / 2;
    QPainter painter(&image);
    painter.fillRect(0, 0, w, h, kQuadrants[0]);
    painter.fillRect(w, 0, size.width() - w, h, kQuadrants[1]);
    painter.fillRect(0, h, w, size.height() - h, kQuadrants[2]);
    painter.fillRect(w, h, size.width() - w, size.height() - h, kQuadrants[3]);
    return image;
}

inline QByteArray encodeWithQt(const QImage &image, bool progressive)
{
    return photo_test::encoded(image, "jpeg", progressive, 90);
}

// `program` run with `arguments` in `dir`, where the picture lies as in.ppm, in.png and in.jpg;
// the tool writes out.jpg.
inline QByteArray encodeWithTool(const QDir &dir, const QImage &image, const QString &program, const QStringList &arguments)
{
    image.save(dir.filePath("in.ppm"));
    image.save(dir.filePath("in.png"));
    photo_test::writeFile(dir.filePath("in.jpg"), encodeWithQt(image, false));
    QFile::remove(dir.filePath("out.jpg"));
    photo_test::runTool(program, arguments, dir.path());
    QFile out(dir.filePath("out.jpg"));
    return out.open(QIODevice::ReadOnly) ? out.readAll() : QByteArray();
}

// A marker segment with its FF xx; an SOS segment also holds the scan data after it.
struct Segment {
    int marker = 0;
    QByteArray bytes;
};

inline QList<Segment> segmentsOf(const QByteArray &jpeg)
{
    QList<Segment> segments;
    qsizetype at = 2; // after SOI
    while (at + 1 < jpeg.size() && quint8(jpeg[at]) == 0xFF) {
        const int marker = quint8(jpeg[at + 1]);
        if (marker == 0xD9) {
            segments.append({marker, jpeg.mid(at, 2)});
            break;
        }
        qsizetype end = at + 2 + (quint8(jpeg[at + 2]) << 8 | quint8(jpeg[at + 3]));
        if (marker == 0xDA) { // the scan data runs to a marker that is not FF 00 or a restart
            while (end + 1 < jpeg.size()
                   && !(quint8(jpeg[end]) == 0xFF && quint8(jpeg[end + 1]) != 0 && (quint8(jpeg[end + 1]) & 0xF8) != 0xD0))
                ++end;
        }
        segments.append({marker, jpeg.mid(at, end - at)});
        at = end;
    }
    return segments;
}

inline QByteArray joined(const QList<Segment> &segments)
{
    QByteArray jpeg("\xFF\xD8", 2);
    for (const Segment &segment : segments)
        jpeg += segment.bytes;
    return jpeg;
}

// The frame header claims width x height.
inline void claimSize(QList<Segment> &segments, int width, int height)
{
    for (Segment &segment : segments) {
        if (segment.marker == 0xC0 || segment.marker == 0xC2) {
            segment.bytes[5] = char(height >> 8), segment.bytes[6] = char(height);
            segment.bytes[7] = char(width >> 8), segment.bytes[8] = char(width);
        }
    }
}

// A tiny AC scan of the component `id`: one band, one byte of data.
inline Segment tinyAcScan(int id)
{
    return {0xDA, QByteArray("\xFF\xDA\x00\x08\x01", 5) + char(id) + QByteArray("\x00\x01\x01\x00\x00", 5)};
}

} // namespace fixtures
