/*
 * Turns the current page's directory into a grid of blocks, then into the list of blocks to
 * decode. GridOf comes first, because the other two entry points work from its grid. CostOf
 * compares block height with the box to tell whether skipping rows can save work, and WantedBlocks
 * has the sampler pick the rows, prices the blocks holding them and only then builds the list.
 */
#include "tiff/tiff_plan.h"

#include "core/failure.h"
#include "core/limits.h"
#include "tiff/tiff_failures.h"

#include <algorithm>
#include <string>

namespace velmora::photo::tiff {

namespace {

// Rows of a box row the sampler reads where rows may be skipped (box_sampler.cpp).
constexpr std::uint64_t kSampledRowsPerBoxRow = 8;

// The first row of each block row that holds a wanted row.
std::vector<std::uint32_t> wantedBlockRows(const Grid &grid, const BoxSampler *sampler)
{
    const auto next = [&](std::uint32_t y) { return sampler ? sampler->nextWantedRow(y) : y; };
    std::vector<std::uint32_t> tops;
    for (std::uint32_t y = next(0); y < grid.height;) {
        // With 128-row blocks, a wanted row 300 gives top 256 and the search resumes from 384, so
        // a block row is listed once however many wanted rows it holds.
        const std::uint32_t top = y - y % grid.blockHeight;
        tops.push_back(top);
        y = next(std::uint32_t(std::min<std::uint64_t>(grid.height, std::uint64_t(top) + grid.blockHeight)));
    }
    return tops;
}

void checkBudget(const Grid &grid, std::uint64_t blocks, std::uint64_t blockBytes, bool jpeg, std::int64_t fileBytes)
{
    // The fixed charge per block keeps a page of tiny blocks from looking cheap by its decoded
    // bytes alone.
    const std::uint64_t cost = blocks * (blockBytes + (jpeg ? limits::kTiffJpegBlockCost : limits::kTiffBlockCost));
    const std::uint64_t budget = std::min(limits::kTiffDecodeCeiling,
                                          limits::kTiffDecodeFloor + limits::kTiffDecodePerFileByte * std::uint64_t(fileBytes));
    if (cost > budget)
        Fail(kTooMuchWork, {std::to_string(blocks), std::to_string(grid.blockWidth), std::to_string(grid.blockHeight),
                            std::to_string((fileBytes + 1023) / 1024)});
}

} // namespace

Grid GridOf(TIFF *tiff)
{
    Grid grid;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &grid.width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &grid.height);
    grid.tiled = TIFFIsTiled(tiff);
    if (grid.tiled) {
        TIFFGetField(tiff, TIFFTAG_TILEWIDTH, &grid.blockWidth);
        TIFFGetField(tiff, TIFFTAG_TILELENGTH, &grid.blockHeight);
    } else {
        grid.blockWidth = grid.width;
        TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &grid.blockHeight);
    }
    // Sides of at least 1 keep the grid's divisions from dividing by zero. A side longer than the
    // page is cut to it, so an absent RowsPerStrip, which libtiff defaults to the largest 32-bit
    // value, becomes one strip of the page's height.
    grid.blockWidth = std::clamp<std::uint32_t>(grid.blockWidth, 1, std::max<std::uint32_t>(grid.width, 1));
    grid.blockHeight = std::clamp<std::uint32_t>(grid.blockHeight, 1, std::max<std::uint32_t>(grid.height, 1));
    std::uint16_t planar = PLANARCONFIG_CONTIG, samples = 1;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    const std::uint64_t blocks = grid.across() * grid.down() * (planar == PLANARCONFIG_SEPARATE ? samples : 1u);
    if (blocks > limits::kMaxTiffBlocks)
        Fail(kTooManyBlocks, {std::to_string(blocks), std::to_string(limits::kMaxTiffBlocks)});
    return grid;
}

RowCost CostOf(const Grid &grid, QSize fit, bool uncompressed, bool everyRowCounts)
{
    if (fit.isEmpty() || everyRowCounts)
        return RowCost::DecodedAnyway;
    const std::uint64_t rowsPerBoxRow = grid.height / std::uint64_t(fit.height());
    // For a page 8334 rows high and a box of 105, a box row spans 79 page rows: 8-row blocks pass
    // (64), 128-row blocks do not (1024).
    const bool shortBlocks = std::uint64_t(grid.blockHeight) * kSampledRowsPerBoxRow <= rowsPerBoxRow;
    return uncompressed || shortBlocks ? RowCost::Skippable : RowCost::DecodedAnyway;
}

std::vector<Block> WantedBlocks(TIFF *tiff, const Grid &grid, const BoxSampler *sampler, std::uint64_t blockBytes,
                                bool jpeg, std::int64_t fileBytes)
{
    const std::vector<std::uint32_t> tops = wantedBlockRows(grid, sampler);
    checkBudget(grid, tops.size() * grid.across(), blockBytes, jpeg, fileBytes);
    std::vector<Block> blocks;
    blocks.reserve(tops.size() * grid.across());
    for (std::uint32_t top : tops) {
        const std::uint32_t rows = std::min(grid.blockHeight, grid.height - top);
        for (std::uint64_t x0 = 0; x0 < grid.width; x0 += grid.blockWidth) {
            const auto x = std::uint32_t(x0);
            // The last argument is the sample: with separate planes, the numbers listed are those
            // of the first plane.
            const std::uint32_t number = grid.tiled ? TIFFComputeTile(tiff, x, top, 0, 0) : TIFFComputeStrip(tiff, top, 0);
            blocks.push_back({number, x, top, std::min(grid.blockWidth, grid.width - x), rows});
        }
    }
    return blocks;
}

} // namespace velmora::photo::tiff
