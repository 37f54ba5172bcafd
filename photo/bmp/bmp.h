// Windows and OS/2 bitmaps: uncompressed rows read where the box samples them, RLE4/RLE8 decoded
// in file order (bmp_header.h has the headers and their checks).
#pragma once

#include "core/byte_reader.h"
#include "core/reader.h"

#include <memory>

namespace velmora::photo::bmp {

bool Recognises(ByteView head); // "BM"
std::unique_ptr<Reader> Open(const SourceFile &file);

} // namespace velmora::photo::bmp
