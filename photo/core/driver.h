// The one place a load runs: probe, the limits, the fit, stream into the box, turn, finish.
//   Drive(reader, {152, 150}, nullptr) on a 4000 x 3000 photo turned Rotate90
//     -> {3000 x 4000, a 112 x 150 picture}
//   Drive(reader, PhotoBox({152, 150}, 2), nullptr) on the same -> a 224 x 300 picture of ratio 2
#pragma once

#include "core/reader.h"

namespace velmora::photo {

LoadedPhoto Drive(Reader &reader, PhotoBox box, LoadControl *control);

// The picture's size for a fit at a device pixel ratio: the fit times the ratio, rounded, never
// past the stored size (nor under the fit).
//   152 x 114 at 2 of 4000 x 3000 -> 304 x 228;   152 x 114 at 2 of 200 x 150 -> 200 x 150
QSize DeviceFit(QSize fit, QSize stored, double ratio);

} // namespace velmora::photo
