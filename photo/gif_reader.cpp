#include "box_picture.h"
#include "readers.h"

#include <QImageReader>

namespace velmora::detail {

namespace {

// What the header and the first image descriptor claim, read before any pixel is decoded.
struct GifLayout {
    QSize screen;
    QRect first;
};

quint16 littleEndian16(const QByteArray &bytes, qsizetype at)
{
    return quint16(quint8(bytes[at]) | quint8(bytes[at + 1]) << 8);
}

[[noreturn]] void damaged(const char *why) { throw EInvalidGraphic(std::string("Damaged GIF file: ") + why); }

// Skips a chain of data sub-blocks, up to and including its empty terminator.
void skipSubBlocks(QIODevice &gif)
{
    char size = 0;
    do {
        if (!gif.getChar(&size) || gif.skip(quint8(size)) != quint8(size))
            damaged("the file ends inside a block");
    } while (size != 0);
}

void skipColourTable(QIODevice &gif, quint8 flags)
{
    const qint64 bytes = 3 * (qint64(1) << ((flags & 0x07) + 1));
    if (flags & 0x80 && gif.skip(bytes) != bytes)
        damaged("the file ends inside a colour table");
}

// The logical screen and the first image's rectangle; the first image's data is walked to its end,
// so that a file cut short fails here rather than showing what a decoder padded.
GifLayout readLayout(QIODevice &gif)
{
    const QByteArray header = gif.read(13); // signature, version, logical screen descriptor
    if (!header.startsWith("GIF87a") && !header.startsWith("GIF89a"))
        throw EInvalidGraphic("Not a GIF file");
    if (header.size() != 13)
        damaged("the file ends inside its header");
    const GifLayout layout{QSize(littleEndian16(header, 6), littleEndian16(header, 8)), QRect()};
    skipColourTable(gif, quint8(header[10]));
    char block = 0;
    while (gif.getChar(&block) && block == 0x21) { // extensions: a label, then sub-blocks
        if (!gif.skip(1))
            damaged("the file ends inside an extension");
        skipSubBlocks(gif);
    }
    if (block != 0x2C)
        damaged("it has no image");
    const QByteArray d = gif.read(9);
    if (d.size() != 9)
        damaged("the file ends inside the first image's descriptor");
    const QRect first(littleEndian16(d, 0), littleEndian16(d, 2), littleEndian16(d, 4), littleEndian16(d, 6));
    skipColourTable(gif, quint8(d[8]));
    if (!gif.skip(1)) // the LZW code size
        damaged("the file ends inside the first image");
    skipSubBlocks(gif);
    return GifLayout{layout.screen, first};
}

} // namespace

// The first image's own rectangle, not the logical screen that Qt decodes onto. That rectangle
// must lie on the screen: a first image elsewhere is a damaged file, not a picture to allocate.
LoadedPhoto ReadGif(SourceFile &file, QSize box)
{
    const GifLayout layout = readLayout(file.device());
    if (layout.first.isEmpty())
        damaged("its first image is empty");
    if (!QRect(QPoint(0, 0), layout.screen).contains(layout.first))
        damaged("its first image lies outside the logical screen");
    CheckPictureSize(layout.screen.width(), layout.screen.height());
    QImageReader reader(&file.device(), "gif");
    reader.setAutoDetectImageFormat(false);
    const QImage screen = reader.read(); // the first frame only
    if (screen.isNull())
        throw EInvalidGraphic(reader.errorString().toStdString());
    const QImage own = screen.size() == layout.first.size() ? screen : screen.copy(layout.first);
    return Finished(own.size(), QImageIOHandler::TransformationNone,
                    own.scaled(FitIntoBox(own.size(), box), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

} // namespace velmora::detail
