// The current page of a TIFF file streamed into a BoxSampler.
//
// Only the strips or tiles that hold rows the box samples are decoded; memory is one strip or
// tile (each checked against limits::kMaxTiffBlock before it is allocated) plus the box. A page stored
// as one strip larger than that is read a scanline at a time instead (libtiff then reads the
// compressed strip in pieces). A read that fails is the load's failure, in libtiff's words.
//   10000 x 10000 RGB, LZW, 8 rows a strip, box 150 x 150 -> about 600 of 1250 strips decoded
#pragma once

#include "core/reader.h"
#include "tiff/tiff_file.h"
#include "tiff/tiff_samples.h"

#include <cstdint>

namespace velmora::photo::tiff {

// The kinds TiffPixels converts, read with TIFFReadEncodedStrip/Tile or TIFFReadScanline.
void StreamTiffPixels(const TiffFile &file, const TiffPixels &pixels, BoxSampler &sampler, BoxStream &out);

// Every other kind, through libtiff's RGBA conversion one strip or tile at a time, kept in stored
// orientation. Raises EInvalidGraphic with libtiff's words for a kind it cannot convert, and
// kBlockTooLarge for a block beyond limits::kMaxTiffBlock.
void StreamTiffRgba(const TiffFile &file, BoxSampler &sampler, BoxStream &out);

} // namespace velmora::photo::tiff
