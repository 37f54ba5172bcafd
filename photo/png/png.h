// PNG through libpng, row by row into the box.
//
// The PNG may be a whole file or one entry of an icon file: it is read from a window of the
// file, and never past that window's end. Memory is one row of the source and the box picture
// (for an interlaced file small enough to need more than its first pass, that pass grid).
//   Open(file)                 -> a .png file
//   OpenAt(file, 4000, 52000)  -> the PNG entry of an icon at offset 4000
// Failures: libpng's own words ("IDAT: CRC error", "Not a PNG file"); a stream that ends early
// is png::kEndsEarly; the size bound's, checked on IHDR before libpng sees the file.
#pragma once

#include "core/byte_reader.h"
#include "core/reader.h"

#include <memory>

namespace velmora::photo::png {

bool Recognises(ByteView head); // the 8-byte PNG signature
std::unique_ptr<Reader> Open(const SourceFile &file);
std::unique_ptr<Reader> OpenAt(const SourceFile &file, std::int64_t offset, std::int64_t length);

} // namespace velmora::photo::png
