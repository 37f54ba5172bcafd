/*
 * Computes the size a picture takes in a box, never enlarged, and turns decoded images upright.
 * Fits are made on upright sizes but returned in stored axes, so an image sampled to that size
 * still needs TurnedUpright with the same turn.
 */
#include "core/box_fit.h"

#include <QTransform>

namespace velmora {

QSize FitIntoBox(QSize picture, QSize box)
{
    // 64-bit operands keep the products below from overflowing int.
    const qint64 pw = picture.width();
    const qint64 ph = picture.height();
    if (pw <= 0 || ph <= 0 || (pw <= box.width() && ph <= box.height()))
        return picture;
    qint64 w = box.width();
    qint64 h = ph * box.width() / pw;
    // 3000 x 4000 into 152 x 150: full width gives h = 202, too tall, so height 150 gives w = 112.
    if (h > box.height()) {
        h = box.height();
        w = pw * box.height() / ph;
    }
    return QSize(int(w), int(h));
}

} // namespace velmora

namespace velmora::photo {

Turn OrientationTurn(unsigned orientation)
{
    using H = QImageIOHandler;
    switch (orientation) {
    case 2: return H::TransformationMirror;
    case 3: return H::TransformationRotate180;
    case 4: return H::TransformationFlip;
    case 5: return H::TransformationFlipAndRotate90;
    case 6: return H::TransformationRotate90;
    case 7: return H::TransformationMirrorAndRotate90;
    case 8: return H::TransformationRotate270;
    default: return H::TransformationNone;
    }
}

QSize Upright(QSize stored, Turn turn)
{
    // Rotate270 contains the Rotate90 bit, so this test catches every quarter turn.
    return turn & QImageIOHandler::TransformationRotate90 ? stored.transposed() : stored;
}

QSize FitInStoredOrientation(QSize stored, Turn turn, QSize box)
{
    const QSize fit = FitIntoBox(Upright(stored, turn), box);
    return turn & QImageIOHandler::TransformationRotate90 ? fit.transposed() : fit;
}

QImage TurnedUpright(QImage image, Turn turn)
{
    if (image.isNull() || turn == QImageIOHandler::TransformationNone)
        return image;
    if (turn == QImageIOHandler::TransformationRotate270)
        return image.transformed(QTransform().rotate(270));
    // Mirror and flip must precede the quarter turn; the other way round, orientations 5 and 7
    // would swap results.
    image = std::move(image).mirrored(turn & QImageIOHandler::TransformationMirror,
                                      turn & QImageIOHandler::TransformationFlip);
    if (turn & QImageIOHandler::TransformationRotate90)
        image = image.transformed(QTransform().rotate(90));
    return image;
}

} // namespace velmora::photo
