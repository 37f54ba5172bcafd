// Internal to photo loading: a PNG read through libpng, row by row, into the box.
//
// The PNG may be a whole file or one entry of an icon file: it is read from a window of the
// file, and never past that window's end. Memory is one row of the source and the box picture
// (for an interlaced file small enough to need more than its first pass, that pass grid).
//   ReadPngAt(file, 0, file.size(), box)   -> a .png file
//   ReadPngAt(file, 4000, 52000, box)      -> the PNG entry of an icon at offset 4000
// Failures: EInvalidGraphic with libpng's own words ("IDAT: CRC error", "Not a PNG file");
// a stream that ends early is damaged ("Read Error"); CheckPictureSize's message for a header
// claiming a size past the bound, checked before libpng sees the file.
#pragma once

#include "photo_loading.h"
#include "source_file.h"

namespace velmora::detail {

LoadedPhoto ReadPngAt(const SourceFile &file, qint64 offset, qint64 length, QSize box);

} // namespace velmora::detail
