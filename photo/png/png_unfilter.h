// Undoing PNG's row filters. Each row of filtered bytes starts with its filter type (0 none,
// 1 sub, 2 up, 3 average, 4 Paeth); each filter predicts a byte from the byte one pixel to the
// left (a), above (b) and above-left (c), `step` bytes being one pixel (at least one byte).
//   Unfilter(1, {10, 5, 5}, above, 3 bytes, step 1) -> {10, 15, 20}
//   Unfilter(7, ...) -> false: no such filter
#pragma once

#include <cstddef>
#include <cstdint>

namespace velmora::photo::png {

// Turns `row` (`bytes` long, after its filter byte) back into samples in place. `above` is the
// previous row, already unfiltered (all zero for a pass's first row). False for a filter type
// that does not exist.
bool Unfilter(std::uint8_t filter, std::uint8_t *row, const std::uint8_t *above, std::size_t bytes, std::size_t step);

// Rows that follow one another in a picture, each filtered with Paeth's filter, undone at once:
// `rows[0]` under `above`, each next row under the one before. Pixels of 3 to 8 bytes go a few
// rows abreast, each row a pixel behind the one above, so that the rows' chains of pixels (each
// waiting on the one to its left) overlap, kPaethRows at a time; other pixels go a row at a time.
inline constexpr std::size_t kPaethRows = 4;
void UnfilterPaethRows(std::uint8_t *const *rows, std::size_t count, const std::uint8_t *above, std::size_t bytes,
                       std::size_t step);

// Whether `bytes` bytes are all zero: a piece at a time, so that a row of samples answers at
// its first piece.
bool AllZero(const std::uint8_t *bytes, std::size_t count);

} // namespace velmora::photo::png
