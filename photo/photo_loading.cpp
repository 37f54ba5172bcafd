#include "photo_loading.h"

#include "picture_formats.h"
#include "source_file.h"

namespace velmora {

namespace {

// The extension of the last name in a path, without the dot; empty when there is none.
QByteArray extensionOf(const QByteArray &path)
{
    const qsizetype name = path.lastIndexOf('/') + 1;
    const qsizetype dot = path.lastIndexOf('.');
    return dot > name ? path.mid(dot + 1) : QByteArray();
}

} // namespace

LoadedPhoto LoadPhotoFromPath(const QByteArray &path, QSize box, LoadControl *control)
{
    if (control && control->stopRequested())
        throw ELoadStopped();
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
    LoadedPhoto photo = read(file, box);
    if (control && control->stopRequested())
        throw ELoadStopped();
    return photo;
}

} // namespace velmora
