// Which strips or tiles of a TIFF page the box needs, and whether decoding them is affordable.
//
// A page is a grid of blocks (strips: full width; tiles). The blocks holding a row the sampler
// wants are listed in file order (block rows top to bottom, each left to right). Before any is
// listed, their count and cost are checked (limits::kMaxTiffBlocks, the decode budget), so a
// page of millions of tiny tiles fails at once:
//   31616 x 31616 in 16 x 16 deflate tiles -> "TIFF page too costly to decode: …"
//   12000 x 8334 in 128-row LZW strips     -> 66 blocks, each decoded once
#pragma once

#include "core/box_sampler.h"

#include <tiffio.h>

#include <cstdint>
#include <vector>

namespace velmora::photo::tiff {

struct Grid {
    std::uint32_t width = 0, height = 0, blockWidth = 1, blockHeight = 1;
    bool tiled = false;

    std::uint64_t across() const { return (std::uint64_t(width) + blockWidth - 1) / blockWidth; }
    std::uint64_t down() const { return (std::uint64_t(height) + blockHeight - 1) / blockHeight; }
};

// One strip or tile: its number in the file, where it lies and how much of it is on the page.
struct Block {
    std::uint32_t number, x0, y0, columns, rows;
};

// The page's grid; raises kTooManyBlocks beyond limits::kMaxTiffBlocks (planes counted).
Grid GridOf(TIFF *tiff);

// Skippable where a block holds few enough rows of a box row that rows the box does not sample
// are never decoded (or, uncompressed, never read); otherwise, and always for a page whose
// every row counts (TiffPixels::everyRowCounts), every decoded row counts.
RowCost CostOf(const Grid &grid, QSize fit, bool uncompressed, bool everyRowCounts);

// The wanted blocks (every block when `sampler` is null), after checking their cost against the
// budget for a file of `fileBytes`. `blockBytes`: one block decoded; `jpeg`: each block starts a
// JPEG decoder.
std::vector<Block> WantedBlocks(TIFF *tiff, const Grid &grid, const BoxSampler *sampler, std::uint64_t blockBytes,
                                bool jpeg, std::int64_t fileBytes);

} // namespace velmora::photo::tiff
