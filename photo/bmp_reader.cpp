#include "readers.h"

namespace velmora::detail {

LoadedPhoto ReadBmp(SourceFile &file, QSize box) { return ReadWithQt(file, "bmp", box); }

} // namespace velmora::detail
