// What the readers and the window's on-demand module share: the readers' settings, the box fit
// and the name-to-bytes step.
#include "photo_loading.h"

#include <QFile>
#include <QImageReader>

namespace velmora {

namespace {

// What is left of the Qt readers (XPM, GIF frames, icon entries) decodes small pictures whole;
// nothing they are handed may cost more than this.
constexpr int kAllocationLimitMiB = 256;

} // namespace

void SetUpPhotoReaders()
{
    QImageReader::setAllocationLimit(kAllocationLimitMiB);
}

QSize FitIntoBox(QSize picture, QSize box)
{
    const qint64 pw = picture.width();
    const qint64 ph = picture.height();
    if (pw <= 0 || ph <= 0 || (pw <= box.width() && ph <= box.height()))
        return picture;
    qint64 w = box.width();
    qint64 h = ph * box.width() / pw;
    if (h > box.height()) {
        h = box.height();
        w = pw * box.height() / ph;
    }
    return QSize(int(w), int(h));
}

LoadedPhoto LoadPhoto(const QString &fileName, QSize box, LoadControl *control)
{
    return LoadPhotoFromPath(QFile::encodeName(fileName), box, control);
}

} // namespace velmora
