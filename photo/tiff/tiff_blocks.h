// The compressed blocks of a TIFF page decoded on the pool (tiff_pool.h) and handed to the box
// in file order: libtiff's decoders with one libtiff handle a thread, or libjpeg's at a reduced
// scale reading the blocks' bytes itself. Both give the same box bytes on one thread or four.
// The workers convert the rows to 8 bits (strips of pages deeper than 8 bits a scanline at a time,
// while it is in the cache; 16-bit rows stored as differences summed in that pass), so the
// caller only hands rows to the box.
#pragma once

#include "core/reader.h"
#include "tiff/tiff_file.h"
#include "tiff/tiff_jpeg.h"
#include "tiff/tiff_plan.h"
#include "tiff/tiff_samples.h"

#include <cstdint>

namespace velmora::photo::tiff {

// Raises kBlockTooLarge for a block of no bytes or beyond limits::kMaxTiffBlock.
void CheckBlock(std::uint64_t bytes);

// A page TiffPixels converts, its wanted strips or tiles through libtiff.
void StreamDecodedBlocks(const TiffFile &file, const Grid &grid, const TiffPixels &pixels, BoxStream &out);

// A JPEG page, every block through libjpeg at jpeg.scale().
void StreamJpegBlocks(const TiffFile &file, const Grid &grid, const JpegBlocks &jpeg, BoxStream &out);

} // namespace velmora::photo::tiff
