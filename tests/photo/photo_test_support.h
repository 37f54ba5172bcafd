// What every photo test program needs around its own fixtures: a scratch folder that writes
// files and runs ImageMagick, the message a load fails with, pictures encoded by Qt, the byte
// pieces of hand-made files, colours compared with a tolerance, and standard error captured.
//   FixtureDir dir; dir.write("a.png", bytes)    -> dir.filePath("a.png"), now holding `bytes`
//   failureOf(dir.write("x.gif", "GIF90a..."))    -> "Not a GIF file"; "" when the photo loads
//   le32(0x01020304) -> "\x04\x03\x02\x01"        be32(0x01020304) -> "\x01\x02\x03\x04"
//   colourDistance(QColor(10, 20, 30), QColor(13, 20, 25)) -> 5
//   standardErrorOf([] { std::fputs("x", stderr); }) -> "x"
//   named(bmp::kCutShort) -> "BMP pixel data is cut short": a failure's words from its name
//   tooLarge(100000, 100000) -> "Image too large: 100000 x 100000 pixels (at most 1000 megapixels)"
// A fixture that cannot be made ends the program (qFatal): without it there is nothing to test.
#pragma once

#include "photo_loading.h"
#include "core/failure.h"
#include "core/limits.h"

#include <QBuffer>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <algorithm>
#include <cstdio>
#include <functional>

#include <unistd.h>

// Each format's failure texts by the format's short name: bmp::kCutShort (TIFF's in full: libtiff owns `tiff`).
namespace velmora::photo::bmp {}
namespace velmora::photo::gif {}
namespace velmora::photo::icon {}
namespace velmora::photo::jpeg {}
namespace velmora::photo::png {}
namespace velmora::photo::pnm {}
namespace velmora::photo::xpm {}
namespace bmp = velmora::photo::bmp;
namespace gif = velmora::photo::gif;
namespace icon = velmora::photo::icon;
namespace jpeg = velmora::photo::jpeg;
namespace png = velmora::photo::png;
namespace pnm = velmora::photo::pnm;
namespace xpm = velmora::photo::xpm;

namespace photo_test {

// The words a load fails with, from the failure's name and the values it is given.
inline QString named(velmora::photo::FailureText failure, std::initializer_list<std::string_view> values = {})
{
    return QString::fromStdString(velmora::photo::Text(failure, values));
}

// The size bound's failure for a claimed size.
inline QString tooLarge(qint64 width, qint64 height)
{
    return named(velmora::photo::kTooLarge, {std::to_string(width), std::to_string(height),
                                             std::to_string(velmora::photo::limits::kMaxPixels / 1'000'000)});
}


// Writes `bytes` to `path`; the path.
inline QString writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// Runs `program` in `workingDir` (or here); what it printed on standard output.
inline QByteArray runTool(const QString &program, const QStringList &arguments, const QString &workingDir = {})
{
    QProcess tool;
    tool.setWorkingDirectory(workingDir);
    tool.start(program, arguments);
    if (!tool.waitForFinished(60000) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
        qFatal("%s failed: %s", qPrintable(program), tool.readAllStandardError().constData());
    return tool.readAllStandardOutput();
}

// One test program's scratch folder, removed when the program ends.
class FixtureDir : public QTemporaryDir {
public:
    // `bytes` written as `name` in the folder; its path.
    QString write(const QString &name, const QByteArray &bytes) const { return writeFile(filePath(name), bytes); }

    // ImageMagick makes what Qt cannot write (GIF frames, multi-page TIFF, multi-size icons):
    // `convert arguments... name`; the path of `name`.
    QString convert(const QString &name, const QStringList &arguments) const
    {
        runTool(QStringLiteral("convert"), arguments + QStringList{filePath(name)});
        return filePath(name);
    }
};

// The message loading `path` fails with; "" when it loads.
inline QString failureOf(const QString &path)
{
    try {
        velmora::LoadPhoto(path);
    } catch (const velmora::Exception &failure) {
        return QString::fromStdString(failure.message());
    }
    return QString();
}

inline QImage solid(QSize size, QColor colour = Qt::red)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// `image` as Qt's writer for `format` writes it (quality -1: the writer's own default).
inline QByteArray encoded(const QImage &image, const char *format, bool progressive = false, int quality = -1)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setProgressiveScanWrite(progressive);
    writer.setQuality(quality);
    if (!writer.write(image))
        qFatal("cannot write %s", format);
    return bytes;
}

// The low `size` bytes of `v`, most significant first when `bigEndian`.
inline QByteArray bytesOf(quint32 v, int size, bool bigEndian)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[bigEndian ? size - 1 - i : i] = char(v >> (8 * i) & 0xFF);
    return bytes;
}
inline QByteArray le16(quint32 v) { return bytesOf(v, 2, false); }
inline QByteArray le32(quint32 v) { return bytesOf(v, 4, false); }
inline QByteArray be32(quint32 v) { return bytesOf(v, 4, true); }

// The CRC that closes every PNG chunk.
inline quint32 crc32(const QByteArray &bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (char byte : bytes) {
        crc ^= quint8(byte);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A PNG chunk: length, type, data, CRC.
inline QByteArray pngChunk(const QByteArray &type, const QByteArray &data)
{
    return be32(quint32(data.size())) + type + data + be32(crc32(type + data));
}

// An EXIF TIFF block of one IFD entry, Orientation (274, SHORT) = `orientation`; 26 bytes.
inline QByteArray exifOrientation(quint16 orientation, bool bigEndian)
{
    const auto n = [&](quint32 v, int size) { return bytesOf(v, size, bigEndian); };
    return QByteArray(bigEndian ? "MM\0*" : "II*\0", 4) + n(8, 4) // the IFD at 8
           + n(1, 2) + n(0x112, 2) + n(3, 2) + n(1, 4) + n(orientation, 2) + n(0, 2) // one entry
           + n(0, 4);                                                                // no next IFD
}

// `jpeg` with an APP1 EXIF segment that says how to turn it (6: a quarter turn clockwise).
inline QByteArray withOrientation(const QByteArray &jpeg, quint16 orientation, bool bigEndian)
{
    const QByteArray payload = QByteArray("Exif\0\0", 6) + exifOrientation(orientation, bigEndian);
    return jpeg.left(2) + QByteArray("\xFF\xE1", 2) + bytesOf(quint32(payload.size() + 2), 2, true) + payload + jpeg.mid(2);
}

// The largest difference of red, green and blue (and alpha, `withAlpha`) between two colours.
inline int colourDistance(QColor a, QColor b, bool withAlpha = false)
{
    const int rgb = std::max({qAbs(a.red() - b.red()), qAbs(a.green() - b.green()), qAbs(a.blue() - b.blue())});
    return withAlpha ? std::max(rgb, qAbs(a.alpha() - b.alpha())) : rgb;
}

// The first of `points` where `ours` and `theirs` are more than `tolerance` apart in red, green
// or blue, as "(x, y): #rrggbb vs #rrggbb"; "" when they agree at all of them.
inline QString mismatchAt(const QImage &ours, const QImage &theirs, const QList<QPoint> &points, int tolerance)
{
    for (QPoint at : points) {
        const QColor a = ours.pixelColor(at), b = theirs.pixelColor(at);
        if (colourDistance(a, b) > tolerance)
            return QStringLiteral("(%1, %2): %3 vs %4").arg(at.x()).arg(at.y()).arg(a.name(), b.name());
    }
    return QString();
}

// What `run` writes on standard error, caught at the descriptor so C libraries' output counts too.
inline QByteArray standardErrorOf(const std::function<void()> &run)
{
    QTemporaryFile capture;
    if (!capture.open())
        qFatal("no temporary file");
    std::fflush(stderr);
    const int saved = ::dup(2);
    ::dup2(capture.handle(), 2);
    run();
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    capture.seek(0);
    return capture.readAll();
}

} // namespace photo_test
