// Internal to photo loading: how a JPEG's EXIF block says to turn the photo upright.
//
// Only the Orientation tag (0x0112) is looked for, in the TIFF directories of an APP1 "Exif"
// segment, every offset checked against the segment's own bytes. The eight values give the same
// turns as Qt's JPEG reader gives:
//   1 -> none,  2 -> Mirror,  3 -> Rotate180,  4 -> Flip,
//   5 -> Flip | Rotate90,  6 -> Rotate90,  7 -> Mirror | Rotate90,  8 -> Rotate270
// Anything else (no tag, a value outside 1..8, a damaged block) -> none: the photo shows as stored.
#pragma once

#include "box_picture.h"

#include <cstddef>
#include <cstdint>

namespace velmora::detail {

// `segment` is the APP1 payload after its length field ("Exif\0\0" then a TIFF header).
Turn ExifTurn(const std::uint8_t *segment, std::size_t size);

} // namespace velmora::detail
