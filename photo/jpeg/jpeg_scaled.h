// A sequential JPEG decoded by libjpeg at 1/8, 1/4, 1/2 or full size, the smallest giving the box
// at least 3 decoded pixels a side for each of its pixels, row by row into the box (the odd
// scales blur and ring). At 1/2 scale or larger the accurate DCT and smooth chroma upsampling, as
// libjpeg's own full decode; at 1/4 and 1/8 the fast ones, whose differences the box's averaging
// hides. CMYK and YCCK come out as inks (Adobe's inverted ones turned back), converted by the box
// through the file's profile.
//   4000 x 3000 into 152 x 114 -> decoded at 1/8 (500 x 375), fast DCT
//   4000 x 3000 into 304 x 228 -> decoded at 1/4 (1000 x 750), fast DCT
//   600 x 375 into 152 x 95    -> decoded at 8/8, as `djpeg -dct int` gives it
#pragma once

#include "core/reader.h"
#include "jpeg/jpeg_library.h"

namespace velmora::photo::jpeg {

// Decoded pixels a side, at least, behind each box pixel, where a scale gives that many.
inline constexpr int kSharpCover = 3;

// After jpeg_read_header: the rows the box samples; the rest of the file is never read. A file
// with restart markers is decoded in two parts on two cores (jpeg_split.h).
void DecodeScaled(JpegLibrary &library, BoxStream &out, const SourceFile &file);

// For a box 0 pixels high or wide: the first row decoded and dropped, so a file whose scan has
// no data fails as it would for any other box.
void CheckFirstRow(JpegLibrary &library);

} // namespace velmora::photo::jpeg
