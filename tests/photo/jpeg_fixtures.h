// Small JPEG fixtures for jpeg_test.cpp: pictures with a colour per quadrant, files written by
// Qt or by libjpeg's and ImageMagick's tools, and JPEGs cut into marker segments to make
// hostile files by hand.
#pragma once

#include "photo_test_support.h"
#include "core/box_sampler.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QList>
#include <QPainter>

#include <algorithm>
#include <QProcess>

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

// libjpeg's own full decode of `path` (djpeg, accurate DCT), through its warnings; null when it
// gives no picture. `warnings` gets what djpeg printed.
inline QImage djpegDecode(const QString &path, QByteArray *warnings = nullptr)
{
    QProcess djpeg;
    djpeg.start(QStringLiteral("djpeg"), {QStringLiteral("-dct"), QStringLiteral("int"), path});
    if (!djpeg.waitForFinished(60000))
        qFatal("djpeg did not finish");
    if (warnings)
        *warnings = djpeg.readAllStandardError();
    return QImage::fromData(djpeg.readAllStandardOutput());
}

// `jpeg` with `stray` bytes put before the `nth` segment (from 0) of `marker` (an SOS segment
// holds its scan).
inline QByteArray withStrayBefore(const QByteArray &jpeg, int marker, const QByteArray &stray, int nth = 0)
{
    QList<Segment> segments = segmentsOf(jpeg);
    for (Segment &segment : segments) {
        if (segment.marker == marker && nth-- == 0) {
            segment.bytes.prepend(stray);
            break;
        }
    }
    return joined(segments);
}

// The scan data of the `scan`th SOS segment (from 0) with its `restart`th restart marker (from 0)
// made RSTn, or with `stray` bytes before it.
inline QByteArray withRestartChanged(const QByteArray &jpeg, int scan, int restart, int n, const QByteArray &stray = {})
{
    QList<Segment> segments = segmentsOf(jpeg);
    for (Segment &segment : segments) {
        if (segment.marker != 0xDA || scan-- != 0)
            continue;
        qsizetype at = 4 + (quint8(segment.bytes[2]) << 8 | quint8(segment.bytes[3])) - 2;
        for (int seen = 0; at + 1 < segment.bytes.size(); ++at) {
            if (quint8(segment.bytes[at]) == 0xFF && (quint8(segment.bytes[at + 1]) & 0xF8) == 0xD0 && seen++ == restart) {
                if (n >= 0)
                    segment.bytes[at + 1] = char(0xD0 + n);
                segment.bytes.insert(at, stray);
                return joined(segments);
            }
        }
    }
    qFatal("no such restart marker");
}

// An EXIF TIFF block whose IFD0 (or, `inIfd1`, only IFD1) holds Orientation of `type` (3 SHORT,
// 4 LONG) = `value`; IFD0 then holds a Make entry instead.
inline QByteArray exifTiff(bool bigEndian, int type, quint32 value, bool inIfd1)
{
    const auto n = [&](quint32 v, int size) { return photo_test::bytesOf(v, size, bigEndian); };
    const QByteArray orientation = n(0x112, 2) + n(quint32(type), 2) + n(1, 4) + (type == 3 ? n(value, 2) + n(0, 2) : n(value, 4));
    const QByteArray make = n(0x10F, 2) + n(2, 2) + n(4, 4) + QByteArray("Cam\0", 4);
    QByteArray tiff = QByteArray(bigEndian ? "MM\0*" : "II*\0", 4) + n(8, 4);
    tiff += n(1, 2) + (inIfd1 ? make : orientation) + n(inIfd1 ? 26 : 0, 4); // IFD0: 8 .. 26
    if (inIfd1)
        tiff += n(1, 2) + orientation + n(0, 4);
    return tiff;
}

// `jpeg` with an APP1 "Exif" segment holding `tiff` (any bytes, a damaged block too).
inline QByteArray withExif(const QByteArray &jpeg, const QByteArray &tiff)
{
    const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
    return jpeg.left(2) + QByteArray("\xFF\xE1", 2) + photo_test::bytesOf(quint32(payload.size() + 2), 2, true) + payload
           + jpeg.mid(2);
}

// Noise over the quadrants: every MCU row differs, so a row out of place shows.
inline QImage noisy(QSize size)
{
    QImage image = quadrants(size);
    quint32 seed = 12345;
    for (int y = 0; y < size.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int d = int(seed >> 27) - 16;
            const QColor c(line[x]);
            line[x] = qRgb(std::clamp(c.red() + d + y % 64, 0, 255), std::clamp(c.green() - d, 0, 255), std::clamp(c.blue() + x % 32, 0, 255));
        }
    }
    return image;
}

// The box as libjpeg's one decode of the whole file at `scale` (fast DCT, plain upsampling) makes it.
inline QImage referenceBox(const QString &path, QSize fit, bool gray, const QString &scale = QStringLiteral("1/8"))
{
    QProcess djpeg;
    djpeg.start("djpeg", {"-scale", scale, "-dct", "fast", "-nosmooth", path});
    if (!djpeg.waitForFinished(60000) || djpeg.exitCode() != 0)
        qFatal("djpeg failed");
    QImage scaled = QImage::fromData(djpeg.readAllStandardOutput());
    scaled = scaled.convertToFormat(gray ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
    velmora::photo::BoxSampler sampler(scaled.size(), fit, gray ? velmora::photo::Channels::Gray : velmora::photo::Channels::Rgb);
    for (int y = 0; y < scaled.height(); ++y)
        sampler.addRow(std::uint32_t(y), scaled.constScanLine(y));
    return sampler.picture();
}

// The points at the centres of a 4 x 4 grid of a picture.
inline QList<QPoint> gridPoints(QSize size)
{
    QList<QPoint> points;
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i)
            points.append(QPoint((2 * i + 1) * size.width() / 8, (2 * j + 1) * size.height() / 8));
    return points;
}

} // namespace fixtures
