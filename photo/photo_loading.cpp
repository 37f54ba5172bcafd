#include "photo_loading.h"

#include "jpeg_dc_preview.h"
#include "picture_formats.h"
#include "tiff_preview.h"

#include <QFile>
#include <QFileInfo>
#include <QImageIOHandler>
#include <QImageReader>
#include <QPainter>

#include <algorithm>
#include <cstdlib>
#include <optional>

namespace velmora {

namespace {

// Camera files that no reader can decode scaled (TIFF, BMP, …) are decoded whole: allow up to
// 1 GiB for one image, which a 100-megapixel TIFF needs about half of, and no more.
constexpr int kAllocationLimitMiB = 1024;
// The system's icon size, which decides among the images of an icon or cursor file.
constexpr int kIconWidth = 32;
// Below 50 the JPEG reader uses its fast DCT and plain upsampling: invisible in a thumbnail.
constexpr int kPreviewQuality = 25;

[[noreturn]] void failReading(const QImageReader &reader)
{
    throw EInvalidGraphic(reader.errorString().toStdString());
}

bool turnsQuarter(const QImageReader &reader)
{
    return reader.transformation() & QImageIOHandler::TransformationRotate90;
}

// Turns an image read in stored orientation upright, the way Qt's readers do.
QImage turnedUpright(QImage image, QImageIOHandler::Transformations turn)
{
    if (turn == QImageIOHandler::TransformationRotate270)
        return image.transformed(QTransform().rotate(270));
    image = std::move(image).mirrored(turn & QImageIOHandler::TransformationMirror,
                                      turn & QImageIOHandler::TransformationFlip);
    if (turn & QImageIOHandler::TransformationRotate90)
        image = image.transformed(QTransform().rotate(90));
    return image;
}

QImage fitted(const QImage &image, QSize fit)
{
    if (fit.isEmpty())
        return QImage();
    if (image.size() == fit)
        return image;
    return image.scaled(fit, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// An image decoded whole: its own size, and itself fitted into the box.
LoadedPhoto whole(const QImage &image, QSize box)
{
    return LoadedPhoto{image.size(), fitted(image, FitIntoBox(image.size(), box))};
}

// Photos: size from the header, decoded straight to the box's size where the reader can
// (JPEG at 1/2, 1/4 or 1/8 scale, PNG row by row), shown and counted upright.
LoadedPhoto readPhoto(QImageReader &reader, QSize box)
{
    const QSize stored = reader.size();
    const bool turned = reader.supportsOption(QImageIOHandler::ImageTransformation) && turnsQuarter(reader);
    reader.setAutoTransform(true);
    if (!stored.isValid()) {
        const QImage image = reader.read();
        if (image.isNull())
            failReading(reader);
        return whole(image, box);
    }
    const QSize upright = turned ? stored.transposed() : stored;
    const QSize fit = FitIntoBox(upright, box);
    // The reader scales in stored orientation and turns afterwards.
    const QSize decodeAt = (turned ? fit.transposed() : fit).expandedTo(QSize(1, 1));
    // A progressive JPEG shown at 1/8 scale or less needs only its first scans.
    const QSize eighth((stored.width() + 7) / 8, (stored.height() + 7) / 8);
    if (reader.format() == "jpeg" && eighth.width() >= decodeAt.width() && eighth.height() >= decodeAt.height()) {
        if (std::optional<QImage> preview = detail::ProgressiveDcPreview(reader.fileName()))
            return LoadedPhoto{upright, fitted(turnedUpright(std::move(*preview), reader.transformation()), fit)};
    }
    reader.setScaledSize(decodeAt);
    reader.setQuality(kPreviewQuality);
    QImage image = reader.read();
    if (image.isNull())
        failReading(reader);
    return LoadedPhoto{upright, fitted(image, fit)};
}

// TIFF: the page with the largest area, the last of equals. imageCount() must be asked before
// anything else touches the reader.
LoadedPhoto readLargestPage(const QString &fileName, QSize box)
{
    int best = 0;
    qint64 bestArea = -1;
    {
        QImageReader pages(fileName, picture_formats::kTiff);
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
    QImageReader reader(fileName, picture_formats::kTiff);
    if (best > 0 && !reader.jumpToImage(best))
        failReading(reader);
    const QSize size = reader.size();
    const QSize fit = FitIntoBox(size, box);
    if (fit != size) { // a turned page is left to Qt's reader, which turns it
        if (std::optional<QImage> preview = detail::TiffRowPreview(fileName, best, fit))
            return LoadedPhoto{size, *preview};
    }
    return readPhoto(reader, box);
}

// Icons and cursors: the image whose width is nearest the system icon size, the first of
// equals. Apple icons tell no size before decoding, so every image is decoded.
LoadedPhoto readIconImage(const QString &fileName, const QByteArray &format, QSize box)
{
    QImageReader reader(fileName, format);
    const int count = std::max(1, reader.imageCount());
    std::optional<QImage> best;
    for (int index = 0; index < count; ++index) {
        if (index > 0 && !reader.jumpToNextImage())
            break;
        QImage image = reader.read();
        if (image.isNull()) {
            if (index == 0)
                failReading(reader);
            break;
        }
        if (!best || std::abs(image.width() - kIconWidth) < std::abs(best->width() - kIconWidth))
            best = std::move(image);
    }
    return whole(*best, box);
}

// GIF: the first image's own rectangle, not the logical screen that Qt decodes onto.
LoadedPhoto readFirstGifImage(const QString &fileName, QSize box)
{
    QImageReader reader(fileName, picture_formats::kGif);
    const QImage screen = reader.read();
    if (screen.isNull())
        failReading(reader);
    QFile file(fileName);
    const std::optional<QRect> frame =
        file.open(QIODevice::ReadOnly) ? picture_formats::FirstGifImageRect(file) : std::nullopt;
    if (!frame || screen.size() == frame->size())
        return whole(screen, box);
    if (qint64(frame->width()) * frame->height() * 4 > qint64(kAllocationLimitMiB) << 20)
        throw EInvalidGraphic("Image is too large");
    QImage own(frame->size(), QImage::Format_ARGB32_Premultiplied);
    own.fill(Qt::transparent);
    QPainter(&own).drawImage(QPoint(0, 0), screen, *frame);
    return whole(own, box);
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
    const QFileInfo info(fileName);
    if (QFile probe(fileName); info.isDir() || !probe.open(QIODevice::ReadOnly))
        throw EFOpenError("Unable to open file \"" + fileName.toStdString() + "\"");

    const QString suffix = info.suffix();
    std::optional<QByteArray> format;
    if (suffix.isEmpty()) {
        format = picture_formats::RecogniseByContents(fileName);
        if (!format)
            throw EInvalidGraphic("Unknown picture format");
    } else {
        format = picture_formats::FormatForExtension(suffix);
        if (!format)
            throw EInvalidGraphic("Unknown picture extension");
    }

    if (*format == picture_formats::kTiff)
        return readLargestPage(fileName, box);
    if (*format == picture_formats::kGif)
        return readFirstGifImage(fileName, box);
    if (picture_formats::IsIconFormat(*format))
        return readIconImage(fileName, *format, box);
    QImageReader reader(fileName, *format);
    return readPhoto(reader, box);
}

} // namespace velmora
