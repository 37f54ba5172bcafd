/*
 * Loads a JPEG by the shortest route: a progressive file's DC preview scaled to the box when that
 * is large enough, otherwise Qt's ordinary reader.
 */
#include "box_picture.h"
#include "jpeg_dc_preview.h"
#include "readers.h"

#include <QFile>
#include <QImageReader>

namespace velmora::detail {

LoadedPhoto ReadJpeg(SourceFile &file, QSize box)
{
    QImageReader reader(&file.device(), "jpeg");
    reader.setAutoDetectImageFormat(false);
    const QSize stored = reader.size();
    if (stored.isValid()) {
        CheckPictureSize(stored.width(), stored.height());
        const Turn turn = reader.transformation();
        const QSize fit = FitInStoredOrientation(stored, turn, box);
        // A progressive JPEG shown at 1/8 scale or less needs only its first scans.
        const QSize eighth(int((qint64(stored.width()) + 7) / 8), int((qint64(stored.height()) + 7) / 8));
        // 4000 x 3000 gives an eighth of 500 x 375, and both sides must reach fit so the preview
        // is never enlarged. An empty preview falls through to ReadWithQt.
        if (!fit.isEmpty() && eighth.width() >= fit.width() && eighth.height() >= fit.height()) {
            if (std::optional<QImage> preview = ProgressiveDcPreview(QFile::decodeName(file.path())))
                return Finished(stored, turn, preview->scaled(fit, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        }
    }
    return ReadWithQt(file, "jpeg", box);
}

} // namespace velmora::detail
