// TIFF through libtiff: the page with the largest area (the last of equals), its strips or
// tiles decoded only where they hold rows the box samples, in stored orientation and turned
// upright once the box picture is made. The map:
//   tiff_file.h     libtiff over the file, its messages, the page the size rule picks
//   tiff_samples.h  stored samples (1 to 32-bit integers, floats) to the box's 8-bit pixels
//   tiff_rows.h     the common kinds' row loops, a predictor's differences summed in the same pass
//   tiff_stream.h   the ways a page is read: in place, by scanline, by block, through RGBA
//   tiff_plan.h     which blocks the box needs, and the decode budget
//   tiff_blocks.h   blocks decoded on the pool (tiff_pool.h), JPEG ones by libjpeg (tiff_jpeg.h)
#pragma once

#include "core/byte_reader.h"
#include "core/reader.h"

#include <memory>

namespace velmora::photo::tiff {

bool Recognises(ByteView head); // II*\0, MM\0*, and their BigTIFF forms
std::unique_ptr<Reader> Open(const SourceFile &file);

} // namespace velmora::photo::tiff
