#include "readers.h"

namespace velmora::detail {

LoadedPhoto ReadPng(SourceFile &file, QSize box) { return ReadWithQt(file, "png", box); }

} // namespace velmora::detail
