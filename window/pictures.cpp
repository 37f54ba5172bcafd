#include "pictures.h"

namespace velmora {

namespace {

constexpr int kPictureSize = 93;

// Both drawings named outright. A plain QPixmap never looks for "@2x" files; QIcon does, but
// only for the device pixel ratio the application has when the icon is made.
QIcon twoSizes(const char *one, const char *two)
{
    QIcon icon;
    icon.addFile(QString::fromLatin1(one), QSize(kPictureSize, kPictureSize));
    icon.addFile(QString::fromLatin1(two), QSize(2 * kPictureSize, 2 * kPictureSize));
    return icon;
}

} // namespace

QPixmap BuiltInPicture(qreal devicePixelRatio)
{
    const QIcon picture = twoSizes(":/velmora/note.png", ":/velmora/note@2x.png");
    return picture.pixmap(QSize(kPictureSize, kPictureSize), devicePixelRatio);
}

QIcon ProgramIcon() { return twoSizes(":/velmora/icon.png", ":/velmora/icon@2x.png"); }

} // namespace velmora
