// Windows and OS/2 bitmaps: uncompressed rows read where the box samples them, RLE4/RLE8 decoded
// in file order (bmp_header.h has the headers and their checks); icon entries' bitmaps too.
#pragma once

#include "core/byte_reader.h"
#include "core/reader.h"

#include <memory>

namespace velmora::photo::bmp {

bool Recognises(ByteView head); // "BM"
std::unique_ptr<Reader> Open(const SourceFile &file);
// A bitmap as an icon or cursor entry holds it, in [offset, offset + length): an info header
// whose height counts the AND mask too, the palette, the colour rows, then the mask (1 bit a
// pixel, set where the icon is transparent). A 32-bit entry takes its alpha channel, unless that
// is 0 everywhere, when the mask decides, as for the other depths. Only the rows the box samples
// are read, so an entry that claims hundreds of megabytes costs a few.
//   OpenDib(file, 22, 1128) -> the 16 x 16 bitmap of a one-entry .ico
std::unique_ptr<Reader> OpenDib(const SourceFile &file, std::int64_t offset, std::int64_t length);

} // namespace velmora::photo::bmp
