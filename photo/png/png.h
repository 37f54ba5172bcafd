// PNG, read by our own chunk walk (png_chunks.h), inflater (png_inflate.h: ISA-L, or zlib) and
// row unfiltering (png_unfilter.h), row by row into the box.
//
// The PNG may be a whole file or one entry of an icon file: it is read from a window of the
// file, and never past that window's end. Memory is a band of rows and the box picture,
// whatever the picture's size; an interlaced picture is read from the passes the box needs.
//   Open(file)                 -> a .png file
//   OpenAt(file, 4000, 52000)  -> the PNG entry of an icon at offset 4000
// Failures (png_failures.h) name the damaged chunk: "IDAT: CRC error", "Not a PNG file"; a file
// cut short is png::kEndsEarly; the size bound's, checked on IHDR before anything is sized.
#pragma once

#include "core/byte_reader.h"
#include "core/reader.h"

#include <memory>

namespace velmora::photo::png {

bool Recognises(ByteView head); // the 8-byte PNG signature
std::unique_ptr<Reader> Open(const SourceFile &file);
std::unique_ptr<Reader> OpenAt(const SourceFile &file, std::int64_t offset, std::int64_t length);

} // namespace velmora::photo::png
