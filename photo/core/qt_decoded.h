// For the readers that still let Qt decode a small picture whole: Qt's reader of one format on a
// device, and the decoded image shrunk to the fit.
#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QImage>
#include <QImageReader>
#include <QSize>

namespace velmora::photo {

// Qt's reader of `format` alone: a known extension is trusted, so nothing is guessed from the
// contents, and nothing is turned (the driver turns the box picture).
inline void UseOnly(QImageReader &reader)
{
    reader.setAutoDetectImageFormat(false);
    reader.setAutoTransform(false);
}

// The image smoothly shrunk to `fit`; null for an empty fit.
inline QImage FittedCopy(const QImage &image, QSize fit)
{
    if (fit.isEmpty())
        return QImage();
    if (image.size() == fit)
        return image;
    return image.scaled(fit, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

} // namespace velmora::photo
