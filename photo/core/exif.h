// How an EXIF block (a JPEG's APP1, a PNG's eXIf) says to turn the photo.
//
// Only the Orientation tag (0x0112) is looked for, in the first TIFF directory (IFD0, the photo's
// own; IFD1 describes the thumbnail), as a SHORT or a LONG in the block's byte order, every offset
// checked against the block's own bytes. The values give the turns of OrientationTurn. Anything
// else (no tag, another type, a value outside 1..8, a damaged block) -> none: the photo shows as
// stored, and a damaged block never fails the photo.
//   "II*\0", IFD0 with 0x0112 LONG = 8     -> TransformationRotate270
//   "MM\0*", IFD0 without it, IFD1 with 6  -> TransformationNone
#pragma once

#include "core/box_fit.h"

#include <cstddef>
#include <cstdint>

namespace velmora::photo {

// `segment` is the APP1 payload after its length field ("Exif\0\0" then a TIFF header).
Turn ExifTurn(const std::uint8_t *segment, std::size_t size);

// The same for the TIFF structure alone, as a PNG's eXIf chunk holds it.
//   "MM\0*", first directory with 0x0112 = 6 -> TransformationRotate90
Turn ExifTiffTurn(const std::uint8_t *tiff, std::size_t size);

} // namespace velmora::photo
