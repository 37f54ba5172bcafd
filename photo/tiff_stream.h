// Internal to photo loading: the current page of a TIFF file streamed into a BoxSampler.
//
// Only the strips or tiles that hold rows the box samples are decoded; memory is one strip or
// tile (each checked against kMaxTiffBlock before it is allocated) plus the box. A page stored
// as one strip larger than that is read a scanline at a time instead (libtiff then reads the
// compressed strip in pieces). A read that fails is the load's failure, in libtiff's words.
//   10000 x 10000 RGB, LZW, 8 rows a strip, box 150 x 150 -> about 600 of 1250 strips decoded
#pragma once

#include "box_picture.h"
#include "tiff_file.h"
#include "tiff_samples.h"

#include <cstdint>

namespace velmora::detail {

// The most one strip, tile or row of the source may take in memory.
inline constexpr std::uint64_t kMaxTiffBlock = std::uint64_t(16) << 20;

// The kinds TiffPixels converts, read with TIFFReadEncodedStrip/Tile or TIFFReadScanline.
void StreamTiffPixels(const TiffFile &file, const TiffPixels &pixels, BoxSampler &sampler);

// Every other kind, through libtiff's RGBA conversion one strip or tile at a time, kept in stored
// orientation. Raises EInvalidGraphic with libtiff's words for a kind it cannot convert, and
// "TIFF strip or tile too large: …" for a block beyond kMaxTiffBlock.
void StreamTiffRgba(const TiffFile &file, BoxSampler &sampler);

} // namespace velmora::detail
