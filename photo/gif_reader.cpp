#include "box_picture.h"
#include "readers.h"

#include <QImageReader>
#include <QPainter>

#include <optional>

namespace velmora::detail {

namespace {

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

// Where the first image stands on the logical screen, from its image descriptor.
std::optional<QRect> firstImageRect(QIODevice &gif)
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

LoadedPhoto whole(const QImage &image, QSize box)
{
    return Finished(image.size(), QImageIOHandler::TransformationNone,
                    image.scaled(FitIntoBox(image.size(), box), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

} // namespace

// The first image's own rectangle, not the logical screen that Qt decodes onto.
LoadedPhoto ReadGif(SourceFile &file, QSize box)
{
    const std::optional<QRect> frame = firstImageRect(file.device());
    QImageReader reader(&file.device(), "gif");
    reader.setAutoDetectImageFormat(false);
    const QImage screen = reader.read();
    if (screen.isNull())
        throw EInvalidGraphic(reader.errorString().toStdString());
    if (!frame || screen.size() == frame->size())
        return whole(screen, box);
    CheckPictureSize(frame->width(), frame->height());
    QImage own(frame->size(), QImage::Format_ARGB32_Premultiplied);
    own.fill(Qt::transparent);
    QPainter(&own).drawImage(QPoint(0, 0), screen, *frame);
    return whole(own, box);
}

} // namespace velmora::detail
