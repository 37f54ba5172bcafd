#include "box_picture.h"
#include "readers.h"

#include <QImageReader>

namespace velmora::detail {

namespace {

// Below 50 the JPEG reader uses its fast DCT and plain upsampling: invisible in a thumbnail.
constexpr int kPreviewQuality = 25;

[[noreturn]] void failReading(const QImageReader &reader)
{
    throw EInvalidGraphic(reader.errorString().toStdString());
}

QImage fitted(const QImage &image, QSize fit)
{
    if (fit.isEmpty())
        return QImage();
    if (image.size() == fit)
        return image;
    return image.scaled(fit, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

} // namespace

LoadedPhoto ReadWithQt(SourceFile &file, const QByteArray &format, QSize box)
{
    QImageReader reader(&file.device(), format);
    reader.setAutoDetectImageFormat(false); // a known extension is trusted: no guessing
    reader.setAutoTransform(false);          // turned by Finished(), after the fit
    const QSize stored = reader.size();
    if (stored.isValid())
        CheckPictureSize(stored.width(), stored.height());
    const Turn turn = reader.supportsOption(QImageIOHandler::ImageTransformation) ? reader.transformation()
                                                                                 : Turn(QImageIOHandler::TransformationNone);
    if (stored.isValid() && reader.supportsOption(QImageIOHandler::ScaledSize)) {
        reader.setScaledSize(FitInStoredOrientation(stored, turn, box).expandedTo(QSize(1, 1)));
        reader.setQuality(kPreviewQuality);
    }
    const QImage image = reader.read();
    if (image.isNull())
        failReading(reader);
    const QSize size = stored.isValid() ? stored : image.size();
    return Finished(size, turn, fitted(image, FitInStoredOrientation(size, turn, box)));
}

LoadedPhoto ReadXpm(SourceFile &file, QSize box) { return ReadWithQt(file, "xpm", box); }

} // namespace velmora::detail
