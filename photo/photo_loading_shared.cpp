// What the readers and the window's on-demand module share: the readers' settings and the
// name-to-bytes step.
#include "photo_loading.h"

#include "core/limits.h"

#include <QFile>
#include <QImageReader>

namespace velmora {

void SetUpPhotoReaders()
{
    QImageReader::setAllocationLimit(photo::limits::kMaxQtAllocationMiB);
}

LoadedPhoto LoadPhoto(const QString &fileName, PhotoBox box, LoadControl *control)
{
    return LoadPhotoFromPath(QFile::encodeName(fileName), box, control);
}

} // namespace velmora
