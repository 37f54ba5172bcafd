#include "pictures.h"

#include <QResource>

#include <png.h>

namespace velmora {

namespace {

constexpr int kPictureSize = 93;

// Our own PNGs, decoded by libpng straight from the resource. Qt's image reader, even told the
// format, first reads the metadata of every image plugin to see whether one claims PNG: a dozen
// files opened before the window could show.
QPixmap readPng(const char *name)
{
    const QByteArray bytes = QResource(QString::fromLatin1(name)).uncompressedData();
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.constData(), static_cast<size_t>(bytes.size())))
        return QPixmap();
    image.format = PNG_FORMAT_RGBA; // byte order, as QImage's RGBA8888 on any CPU
    QImage picture(static_cast<int>(image.width), static_cast<int>(image.height), QImage::Format_RGBA8888);
    if (picture.isNull()
        || !png_image_finish_read(&image, nullptr, picture.bits(), static_cast<png_int_32>(picture.bytesPerLine()),
                                  nullptr)) {
        png_image_free(&image);
        return QPixmap();
    }
    return QPixmap::fromImage(std::move(picture));
}

// Both drawings named outright. A plain QPixmap never looks for "@2x" files; QIcon does, but
// only for the device pixel ratio the application has when the icon is made.
QIcon twoSizes(const char *one, const char *two)
{
    QIcon icon;
    icon.addPixmap(readPng(one));
    icon.addPixmap(readPng(two));
    return icon;
}

} // namespace

// Only the drawing the screen needs is read: the window pays for one picture before it shows.
QPixmap BuiltInPicture(qreal devicePixelRatio)
{
    if (devicePixelRatio <= 1.0)
        return readPng(":/velmora/note.png");
    QIcon picture;
    picture.addPixmap(readPng(":/velmora/note@2x.png"));
    return picture.pixmap(QSize(kPictureSize, kPictureSize), devicePixelRatio);
}

QIcon ProgramIcon() { return twoSizes(":/velmora/icon.png", ":/velmora/icon@2x.png"); }

} // namespace velmora
