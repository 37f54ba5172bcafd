// The current page of a TIFF file streamed into the box.
//
// Only the strips or tiles that hold rows the box samples are decoded (tiff_plan.h), on a few
// threads at once (tiff_pool.h), and handed to the sampler in file order; memory is a few blocks
// (each checked against limits::kMaxTiffBlock before it is allocated) plus the box. The ways in:
//   JPEG blocks          libjpeg at a reduced DCT scale (tiff_jpeg.h)
//   uncompressed rows    read straight from the file, the box's rows only
//   one huge strip       a scanline at a time (libtiff cannot skip ahead in a compressed strip)
//   huge planar strips   a scanline of each plane at a time, a libtiff handle a plane
//   the kinds TiffPixels converts   libtiff's decoders, then TiffPixels
//   every other kind     libtiff's RGBA conversion, one block at a time
// A read that fails is the load's failure (TiffFile::failRead).
//   10000 x 10000 RGB, LZW, 8 rows a strip, box 150 x 150 -> about 600 of 1250 strips decoded
#pragma once

#include "core/reader.h"
#include "tiff/tiff_file.h"

namespace velmora::photo::tiff {

void StreamTiffPage(const TiffFile &file, BoxStream &out);

} // namespace velmora::photo::tiff
