// A load: the file opened, its format chosen by the table, and the driver run on its reader.
#include "photo_loading.h"

#include "core/driver.h"
#include "core/source_file.h"
#include "format_table.h"

namespace velmora {

namespace {

// The extension of the last name in a path, without the dot; empty when there is none.
QByteArray extensionOf(const QByteArray &path)
{
    const qsizetype name = path.lastIndexOf('/') + 1;
    const qsizetype dot = path.lastIndexOf('.');
    return dot > name ? path.mid(dot + 1) : QByteArray();
}

const photo::Format &formatOf(const photo::SourceFile &file, const QByteArray &extension)
{
    if (!extension.isEmpty()) {
        if (const photo::Format *format = photo::FormatForExtension(extension))
            return *format;
        throw EInvalidGraphic("Unknown picture extension");
    }
    const QByteArray head = file.head(photo::kHeadBytes);
    const auto *bytes = reinterpret_cast<const std::uint8_t *>(head.constData());
    if (const photo::Format *format = photo::FormatForContents(photo::ByteView(bytes, size_t(head.size()))))
        return *format;
    throw EInvalidGraphic("Unknown picture format");
}

} // namespace

LoadedPhoto LoadPhotoFromPath(const QByteArray &path, PhotoBox box, LoadControl *control)
{
    const photo::SourceFile file(path);
    const std::unique_ptr<photo::Reader> reader = formatOf(file, extensionOf(path)).open(file);
    return photo::Drive(*reader, box, control);
}

} // namespace velmora
