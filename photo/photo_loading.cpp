#include "photo_loading.h"

#include "picture_formats.h"
#include "source_file.h"

#include <QFile>
#include <QImageReader>

namespace velmora {

namespace {

// What is left of the Qt readers (XPM, GIF frames, icon entries) decodes small pictures whole;
// nothing they are handed may cost more than this.
constexpr int kAllocationLimitMiB = 256;

// The extension of the last name in a path, without the dot; empty when there is none.
QByteArray extensionOf(const QByteArray &path)
{
    const qsizetype name = path.lastIndexOf('/') + 1;
    const qsizetype dot = path.lastIndexOf('.');
    return dot > name ? path.mid(dot + 1) : QByteArray();
}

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

LoadedPhoto LoadPhoto(const QString &fileName, QSize box)
{
    return LoadPhotoFromPath(QFile::encodeName(fileName), box);
}

LoadedPhoto LoadPhotoFromPath(const QByteArray &path, QSize box)
{
    detail::SourceFile file(path);
    const QByteArray extension = extensionOf(path);
    picture_formats::Reader read = nullptr;
    if (extension.isEmpty()) {
        read = picture_formats::ReaderForContents(file.head(16));
        if (!read)
            throw EInvalidGraphic("Unknown picture format");
    } else {
        read = picture_formats::ReaderForExtension(extension);
        if (!read)
            throw EInvalidGraphic("Unknown picture extension");
    }
    return read(file, box);
}

} // namespace velmora
