#include "picture_formats.h"

#include <QImageReader>

#include <array>
#include <initializer_list>

namespace velmora::picture_formats {

namespace {

struct Format {
    QByteArray reader;
    std::initializer_list<const char *> extensions;
};

// In the order the formats are registered; recognition by contents runs it backwards.
const std::array<Format, 10> &formats()
{
    static const std::array<Format, 10> table{{
        {"bmp", {"bmp"}},
        {"xpm", {"xpm"}},
        {"png", {"png"}},
        {"ppm", {"pbm", "pgm", "ppm"}},
        {"ico", {"ico"}},
        {"icns", {"icns"}},
        {"cur", {"cur"}},
        {"jpeg", {"jpeg", "jpg", "jpe", "jfif"}},
        {kTiff, {"tif", "tiff"}},
        {kGif, {"gif"}},
    }};
    return table;
}

quint16 littleEndian16(const QByteArray &bytes, qsizetype at)
{
    return quint16(quint8(bytes[at]) | quint8(bytes[at + 1]) << 8);
}

bool skipSubBlocks(QIODevice &gif)
{
    char size = 0;
    while (gif.getChar(&size)) {
        if (size == 0)
            return true;
        if (gif.skip(quint8(size)) != quint8(size))
            return false;
    }
    return false;
}

} // namespace

std::optional<QByteArray> FormatForExtension(const QString &suffix)
{
    const QString lower = suffix.toLower();
    for (const Format &format : formats()) {
        for (const char *extension : format.extensions) {
            if (lower == QLatin1String(extension))
                return format.reader;
        }
    }
    return std::nullopt;
}

std::optional<QByteArray> RecogniseByContents(const QString &fileName)
{
    for (auto format = formats().rbegin(); format != formats().rend(); ++format) {
        QImageReader reader(fileName, format->reader);
        if (reader.canRead())
            return format->reader;
    }
    return std::nullopt;
}

bool IsIconFormat(const QByteArray &format)
{
    return format == "ico" || format == "cur" || format == "icns";
}

std::optional<QRect> FirstGifImageRect(QIODevice &gif)
{
    const QByteArray header = gif.read(13); // signature, version, logical screen descriptor
    if (header.size() != 13 || !header.startsWith("GIF"))
        return std::nullopt;
    const auto flags = quint8(header[10]);
    if (flags & 0x80)
        gif.skip(3 * (qint64(1) << ((flags & 0x07) + 1))); // global colour table
    char block = 0;
    while (gif.getChar(&block)) {
        if (block == 0x2C) { // image descriptor
            const QByteArray d = gif.read(8);
            if (d.size() != 8)
                return std::nullopt;
            return QRect(littleEndian16(d, 0), littleEndian16(d, 2), littleEndian16(d, 4), littleEndian16(d, 6));
        }
        if (block != 0x21 || !gif.skip(1) || !skipSubBlocks(gif)) // extension: label, sub-blocks
            return std::nullopt;
    }
    return std::nullopt;
}

} // namespace velmora::picture_formats
