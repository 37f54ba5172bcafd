// Where a raster lands in the box: the turn that shows it upright (EXIF and TIFF orientation),
// and the fit of its upright size, expressed in stored orientation so readers sample before
// turning.
#pragma once

#include "core/photo_types.h"

#include <QImage>
#include <QImageIOHandler>
#include <QSize>

namespace velmora::photo {

using Turn = QImageIOHandler::Transformations;
inline constexpr Turn kUpright = QImageIOHandler::TransformationNone;

// The turn that shows a raster upright, for the orientation values of EXIF and TIFF (1 to 8):
//   1 -> none,  2 -> Mirror,  3 -> Rotate180,  4 -> Flip,
//   5 -> Flip | Rotate90,  6 -> Rotate90,  7 -> Mirror | Rotate90,  8 -> Rotate270;  else none
Turn OrientationTurn(unsigned orientation);

// The stored size seen upright: width and height swap for a quarter turn.
QSize Upright(QSize stored, Turn turn);

// The fit of the upright size into the box, in stored orientation.
//   4000 x 3000 turned Rotate90 into 152 x 150 -> 112 x 150 upright -> 150 x 112 stored
QSize FitInStoredOrientation(QSize stored, Turn turn, QSize box);

// Turns an image read in stored orientation upright.
QImage TurnedUpright(QImage image, Turn turn);

} // namespace velmora::photo
