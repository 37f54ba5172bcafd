// The one place a load runs: probe, the limits, the fit, stream into the box, turn, finish.
//   Drive(reader, {152, 150}, nullptr) on a 4000 x 3000 photo turned Rotate90
//     -> {3000 x 4000, a 112 x 150 picture}
#pragma once

#include "core/reader.h"

namespace velmora::photo {

LoadedPhoto Drive(Reader &reader, QSize box, LoadControl *control);

} // namespace velmora::photo
