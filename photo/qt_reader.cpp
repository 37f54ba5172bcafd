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

namespace {

// The first string of an XPM file, skipping C comments: "<width> <height> <colours> <chars per pixel> ...".
QByteArray xpmValuesLine(const QByteArray &head)
{
    for (qsizetype at = 0; at < head.size(); ++at) {
        if (head.mid(at, 2) == "/*") {
            at = head.indexOf("*/", at + 2);
            if (at < 0)
                break;
            ++at;
        } else if (head[at] == '"') {
            const qsizetype end = head.indexOf('"', at + 1);
            return end < 0 ? QByteArray() : head.mid(at + 1, end - at - 1);
        }
    }
    return QByteArray();
}

// An XPM's pixels are characters of the file, so the values line cannot claim more of them
// than the file holds; checked before Qt's reader sizes anything from it.
void checkXpmValues(const SourceFile &file)
{
    constexpr qint64 kHeadBytes = 64 * 1024;
    const QList<QByteArray> values = xpmValuesLine(file.head(kHeadBytes)).simplified().split(' ');
    qint64 numbers[4] = {};
    bool ok = values.size() >= 4;
    for (int i = 0; ok && i < 4; ++i)
        numbers[i] = values[i].toLongLong(&ok);
    if (!ok)
        throw EInvalidGraphic("XPM values line is missing or damaged");
    const auto [width, height, colours, charsPerPixel] = numbers;
    CheckPictureSize(width, height);
    if (colours <= 0 || charsPerPixel <= 0 || charsPerPixel > file.size()
        || width * height > file.size() / charsPerPixel || colours > file.size() / charsPerPixel)
        throw EInvalidGraphic("XPM pixel data is cut short");
}

} // namespace

LoadedPhoto ReadXpm(SourceFile &file, QSize box)
{
    checkXpmValues(file);
    return ReadWithQt(file, "xpm", box);
}

} // namespace velmora::detail
