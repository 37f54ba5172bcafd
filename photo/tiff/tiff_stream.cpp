/*
 * Decodes the current TIFF page one strip or tile at a time and passes converted rows to the
 * sampler. Both entry points check the block size before allocating, then hand forEachWantedBlock
 * two lambdas that share one buffer: the first fills it, the second converts a single row out of
 * it, so a block's rows must be used before the next read. In StreamTiffPixels a strip over the
 * limit goes to a scanline loop instead.
 */
#include "tiff/tiff_stream.h"

#include "core/limits.h"
#include "tiff/tiff_failures.h"

#include <algorithm>
#include <string>
#include <vector>

namespace velmora::photo::tiff {

namespace {

// A page cut into blocks: strips (full width) or tiles.
struct Grid {
    std::uint32_t width, height, blockWidth, blockHeight;
};

// Calls read(x0, y0, columns, rows) for each block that holds a row the box samples, then
// row(y, rowInBlock, x0, columns) for each such row in it. Blocks without one are never read.
template <class Read, class Row>
void forEachWantedBlock(const Grid &grid, const BoxSampler &sampler, BoxStream &out, Read read, Row row)
{
    // The page must be at least 1 by 1, as clamp needs its bounds in order. A block size of at
    // least 1 keeps the modulo below defined and the column loop moving.
    const std::uint32_t bw = std::clamp<std::uint32_t>(grid.blockWidth, 1, grid.width);
    const std::uint32_t bh = std::clamp<std::uint32_t>(grid.blockHeight, 1, grid.height);
    for (std::uint32_t y = sampler.nextWantedRow(0); y < grid.height;) {
        // With blocks of 8 rows and row 21 wanted, top is 16 and the row has index 5 in its block.
        // The last block of a page may have fewer rows.
        const std::uint32_t top = y - y % bh;
        const std::uint32_t rows = std::min(bh, grid.height - top);
        for (std::uint32_t x0 = 0; x0 < grid.width; x0 += bw) {
            const std::uint32_t columns = std::min(bw, grid.width - x0);
            read(x0, top, columns, rows);
            // Each tile across the band starts again from y, since it holds its own columns of the
            // same wanted rows.
            for (std::uint32_t wanted = y; wanted < top + rows; wanted = sampler.nextWantedRow(wanted + 1))
                row(wanted, wanted - top, x0, columns);
            out.advance(top + rows, grid.height);
        }
        y = sampler.nextWantedRow(top + rows);
    }
}

void checkBlock(std::uint64_t bytes)
{
    // libtiff gives a size of 0 when its sum overflows, so 0 is refused along with sizes over the
    // limit.
    if (bytes == 0 || bytes > limits::kMaxTiffBlock)
        Fail(kBlockTooLarge, {std::to_string(bytes), std::to_string(limits::kMaxTiffBlock >> 20)});
}

Grid gridOf(TIFF *tiff)
{
    Grid grid{};
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &grid.width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &grid.height);
    if (TIFFIsTiled(tiff)) {
        TIFFGetField(tiff, TIFFTAG_TILEWIDTH, &grid.blockWidth);
        TIFFGetField(tiff, TIFFTAG_TILELENGTH, &grid.blockHeight);
    } else {
        grid.blockWidth = grid.width;
        TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &grid.blockHeight);
        // A missing tag reads as the largest 32-bit number, meaning one strip for the whole page;
        // cut to the height, a 500-row page gets 500.
        grid.blockHeight = std::clamp<std::uint32_t>(grid.blockHeight, 1, grid.height);
    }
    return grid;
}

// A page stored as one strip too large to hold: its scanlines in order (libtiff cannot skip
// ahead in a compressed strip), up to the last one the box samples.
void streamScanlines(const TiffFile &file, const Grid &grid, const TiffPixels &pixels, BoxSampler &sampler,
                     BoxStream &out)
{
    TIFF *tiff = file.get();
    checkBlock(std::uint64_t(TIFFScanlineSize64(tiff)));
    std::vector<std::uint8_t> line(std::size_t(TIFFScanlineSize64(tiff)));
    std::vector<std::uint8_t> converted(std::size_t(grid.width) * 4);
    // Asking from y ends the loop once no wanted row is left: if row 90 of 100 is the last one, it
    // stops at y = 91.
    for (std::uint32_t y = 0; sampler.nextWantedRow(y) < grid.height; ++y) {
        if (TIFFReadScanline(tiff, line.data(), y, 0) < 0)
            file.fail(Text(kUnreadable));
        out.advance(y + 1, grid.height);
        if (sampler.wantsRow(y)) {
            pixels.convert(line.data(), grid.width, converted.data());
            sampler.addRow(y, converted.data());
        }
    }
}

} // namespace

void StreamTiffPixels(const TiffFile &file, const TiffPixels &pixels, BoxSampler &sampler, BoxStream &out)
{
    TIFF *tiff = file.get();
    const Grid grid = gridOf(tiff);
    const bool tiled = TIFFIsTiled(tiff);
    const std::uint64_t blockBytes = tiled ? TIFFTileSize64(tiff) : TIFFVStripSize64(tiff, grid.blockHeight);
    if (!tiled && blockBytes > limits::kMaxTiffBlock)
        return streamScanlines(file, grid, pixels, sampler, out);
    checkBlock(blockBytes);
    const std::uint64_t rowBytes = tiled ? TIFFTileRowSize64(tiff) : TIFFScanlineSize64(tiff);
    std::vector<std::uint8_t> block(std::size_t(blockBytes), 0);
    std::vector<std::uint8_t> converted(std::size_t(tiled ? grid.blockWidth : grid.width) * 4);
    const auto read = [&](std::uint32_t x0, std::uint32_t y0, std::uint32_t, std::uint32_t rows) {
        const tmsize_t got = tiled ? TIFFReadTile(tiff, block.data(), x0, y0, 0, 0)
                                   : TIFFReadEncodedStrip(tiff, TIFFComputeStrip(tiff, y0, 0), block.data(), -1);
        // A last strip may be short, so a strip is held to the rows it should have: 100 rows in
        // strips of 8 leave 4 for the last. A tile must come back whole. Accepting less would pass
        // on rows of the previous block still in the buffer.
        if (got < 0 || std::uint64_t(got) < (tiled ? blockBytes : rows * rowBytes))
            file.fail(Text(kUnreadable));
    };
    const auto row = [&](std::uint32_t y, std::uint32_t inBlock, std::uint32_t x0, std::uint32_t columns) {
        pixels.convert(block.data() + inBlock * rowBytes, columns, converted.data());
        sampler.addRowPart(y, x0, columns, converted.data());
    };
    forEachWantedBlock(grid, sampler, out, read, row);
}

void StreamTiffRgba(const TiffFile &file, BoxSampler &sampler, BoxStream &out)
{
    TIFF *tiff = file.get();
    char message[1024] = {};
    TIFFRGBAImage image{};
    if (!TIFFRGBAImageOK(tiff, message) || !TIFFRGBAImageBegin(&image, tiff, 1, message))
        file.fail(message);
    // Made only after TIFFRGBAImageBegin has succeeded, so the image is released on each way out,
    // a failed read included.
    struct End {
        TIFFRGBAImage *image;
        ~End() { TIFFRGBAImageEnd(image); }
    } end{&image};
    image.req_orientation = image.orientation; // kept as stored: the box picture is turned at the end
    const Grid grid = gridOf(tiff);
    const std::uint64_t blockBytes = std::uint64_t(TIFFIsTiled(tiff) ? grid.blockWidth : grid.width) * grid.blockHeight * 4;
    checkBlock(blockBytes);
    std::vector<std::uint32_t> raster(std::size_t(blockBytes / 4));
    std::vector<std::uint8_t> converted(std::size_t(blockBytes / std::max<std::uint32_t>(grid.blockHeight, 1)));
    const auto read = [&](std::uint32_t x0, std::uint32_t y0, std::uint32_t columns, std::uint32_t rows) {
        image.row_offset = int(y0);
        image.col_offset = int(x0);
        if (!TIFFRGBAImageGet(&image, raster.data(), columns, rows))
            file.fail(Text(kUnreadable));
    };
    const auto row = [&](std::uint32_t y, std::uint32_t inBlock, std::uint32_t x0, std::uint32_t columns) {
        // Rows lie packed at the width asked for, not at the block's: a 300-wide page in 256-wide
        // tiles has 44 columns in the second, so that tile's third row starts at pixel 88.
        const std::uint32_t *pixel = raster.data() + std::size_t(inBlock) * columns;
        std::uint8_t *to = converted.data();
        for (std::uint32_t x = 0; x < columns; ++x, ++pixel) {
            const std::uint32_t a = TIFFGetA(*pixel); // colours come premultiplied: divide it out
            // Rounded and capped: 60 under alpha 120 gives (15300 + 60) / 120 = 128. Alpha 0 has
            // no colour to restore and gives 0.
            for (std::uint32_t c : {TIFFGetR(*pixel), TIFFGetG(*pixel), TIFFGetB(*pixel)})
                *to++ = std::uint8_t(a == 255 ? c : a == 0 ? 0 : std::min<std::uint32_t>(255, (c * 255 + a / 2) / a));
            *to++ = std::uint8_t(a);
        }
        sampler.addRowPart(y, x0, columns, converted.data());
    };
    forEachWantedBlock(grid, sampler, out, read, row);
}

} // namespace velmora::photo::tiff
