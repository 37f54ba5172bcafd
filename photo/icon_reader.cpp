#include "box_picture.h"
#include "readers.h"

#include <QImageReader>

#include <cstdlib>
#include <optional>

namespace velmora::detail {

namespace {

// The system's icon size, which decides among the images of an icon or cursor file.
constexpr int kIconWidth = 32;

// The image whose width is nearest the system icon size, the first of equals.
LoadedPhoto readIconImage(SourceFile &file, const QByteArray &format, QSize box)
{
    QImageReader reader(&file.device(), format);
    reader.setAutoDetectImageFormat(false);
    const int count = std::max(1, reader.imageCount());
    std::optional<QImage> best;
    for (int index = 0; index < count; ++index) {
        if (index > 0 && !reader.jumpToNextImage())
            break;
        QImage image = reader.read();
        if (image.isNull()) {
            if (index == 0)
                throw EInvalidGraphic(reader.errorString().toStdString());
            break;
        }
        if (!best || std::abs(image.width() - kIconWidth) < std::abs(best->width() - kIconWidth))
            best = std::move(image);
    }
    return Finished(best->size(), QImageIOHandler::TransformationNone,
                    best->scaled(FitIntoBox(best->size(), box), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

} // namespace

LoadedPhoto ReadIco(SourceFile &file, QSize box) { return readIconImage(file, "ico", box); }
LoadedPhoto ReadCur(SourceFile &file, QSize box) { return readIconImage(file, "cur", box); }
LoadedPhoto ReadIcns(SourceFile &file, QSize box) { return readIconImage(file, "icns", box); }

} // namespace velmora::detail
