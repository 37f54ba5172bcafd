#include "box_picture.h"
#include "readers.h"
#include "tiff_preview.h"

#include <QFile>
#include <QImageReader>

namespace velmora::detail {

// The page with the largest area, the last of equals. imageCount() must be asked before
// anything else touches the reader.
LoadedPhoto ReadTiff(SourceFile &file, QSize box)
{
    const QString fileName = QFile::decodeName(file.path());
    int best = 0;
    qint64 bestArea = -1;
    {
        QImageReader pages(fileName, "tiff");
        const int count = std::max(1, pages.imageCount());
        for (int page = 0; page < count; ++page) {
            if (page > 0 && !pages.jumpToNextImage())
                break;
            const QSize size = pages.size();
            const qint64 area = qint64(size.width()) * size.height();
            if (area >= bestArea) {
                best = page;
                bestArea = area;
            }
        }
    }
    QImageReader reader(fileName, "tiff");
    if (best > 0 && !reader.jumpToImage(best))
        throw EInvalidGraphic(reader.errorString().toStdString());
    const QSize size = reader.size();
    if (size.isValid())
        CheckPictureSize(size.width(), size.height());
    const QSize fit = FitIntoBox(size, box);
    if (fit != size) { // a turned page is left to Qt's reader, which turns it
        if (std::optional<QImage> preview = TiffRowPreview(fileName, best, fit))
            return LoadedPhoto{size, *preview};
    }
    if (best == 0)
        return ReadWithQt(file, "tiff", box);
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    if (image.isNull())
        throw EInvalidGraphic(reader.errorString().toStdString());
    return LoadedPhoto{image.size(), image.scaled(FitIntoBox(image.size(), box), Qt::IgnoreAspectRatio,
                                                  Qt::SmoothTransformation)};
}

} // namespace velmora::detail
