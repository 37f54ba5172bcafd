// A bitmap's pixel data into the box, in the two ways it is stored.
#pragma once

#include "bmp/bmp_header.h"
#include "core/reader.h"

namespace velmora::photo::bmp {

// Uncompressed rows have a known stride: only the rows the box samples are read, in file order.
void ReadRows(const SourceFile &file, const Header &header, BoxSampler &sampler, BoxStream &out);

// BI_RLE8 / BI_RLE4 data decoded in file order, every completed row the box wants handed to the
// sampler (bottom-up files deliver their bottom row first). Pixels that the codes skip (a delta,
// an early end of line or of bitmap) take palette entry 0.
void ReadRunLengths(const SourceFile &file, const Header &header, BoxSampler &sampler, BoxStream &out);

} // namespace velmora::photo::bmp
