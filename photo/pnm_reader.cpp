#include "readers.h"

namespace velmora::detail {

LoadedPhoto ReadPnm(SourceFile &file, QSize box) { return ReadWithQt(file, "ppm", box); }

} // namespace velmora::detail
