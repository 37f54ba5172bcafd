#include "pictures.h"

#include <QImageReader>

namespace velmora {

namespace {

constexpr int kPictureSize = 93;

// Our own PNGs, read by the built-in PNG reader alone: left to guess, QImageReader first asks
// every image plugin whether it knows the file, loading all of them before the window is shown.
QPixmap readPng(const char *name)
{
    QImageReader reader(QString::fromLatin1(name), QByteArrayLiteral("png"));
    reader.setAutoDetectImageFormat(false);
    return QPixmap::fromImage(reader.read());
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
