// Row loops for the common kinds, chosen once a page so that no sample takes a step on its
// format: unsigned 8- or 16-bit gray, RGB or inks without alpha, as stored or (16-bit) as
// differences from the pixel before, the horizontal predictor undone in the same pass as the
// scaling to 8 bits while the row is in the cache.
//   16-bit RGB [0x1234 0x0000 0xFFFF]             -> [18 0 255]
//   16-bit gray differences [0x0100 0x0100 0xFF00] -> [1 2 1]   (0x0100, 0x0200, 0x0100)
#pragma once

#include <cstdint>

namespace velmora::photo::tiff {

// `count` pixels of one row, 8-bit samples out; `out` may be `samples` itself or before it.
using RowLoop = void (*)(const std::uint8_t *samples, std::uint32_t count, std::uint8_t *out);

// The loop for samples of `bits` (8 or 16) in the machine's byte order, `samples` a pixel
// (1, 3 or 4); with `differences`, 16-bit samples each stored as the difference from the same
// sample of the pixel before (modulo 2^16). nullptr for any other layout.
RowLoop PlainRowLoop(std::uint32_t bits, std::uint32_t samples, bool differences);

} // namespace velmora::photo::tiff
