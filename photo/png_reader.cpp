/*
 * Reads a whole file as one PNG window starting at offset 0.
 */
#include "png_stream.h"
#include "readers.h"

namespace velmora::detail {

LoadedPhoto ReadPng(SourceFile &file, QSize box) { return ReadPngAt(file, 0, file.size(), box); }

} // namespace velmora::detail
