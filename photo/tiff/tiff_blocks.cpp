#include "tiff/tiff_blocks.h"

#include "core/limits.h"
#include "tiff/tiff_failures.h"
#include "tiff/tiff_pool.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace velmora::photo::tiff {

namespace {

// Threads and slots within limits::kMaxTiffInFlight: each worker holds `workerBytes` while it
// decodes, each slot `slotBytes`. Fewer threads where two slots a thread do not fit.
struct PoolSize {
    int threads;
    std::size_t ring; // slots
};

PoolSize poolFor(std::uint64_t workerBytes, std::uint64_t slotBytes)
{
    slotBytes = std::max<std::uint64_t>(slotBytes, 1);
    for (int threads = DecodeThreads(); threads > 1; --threads) {
        const std::uint64_t held = std::uint64_t(threads) * workerBytes;
        const std::uint64_t fit = held < limits::kMaxTiffInFlight ? (limits::kMaxTiffInFlight - held) / slotBytes : 0;
        if (fit >= 2)
            return {threads, std::size_t(std::min<std::uint64_t>(fit, std::uint64_t(2 * threads)))};
    }
    return {1, 1};
}

// One libtiff handle a worker, each opened on the page by the worker itself; the caller's own
// handle when it decodes alone.
class Handles {
public:
    Handles(const TiffFile &file, int threads) : m_file(file), m_own(std::size_t(threads)) {}

    const TiffFile &of(int worker)
    {
        if (m_own.size() == 1)
            return m_file;
        std::unique_ptr<TiffFile> &own = m_own[std::size_t(worker)];
        if (!own) {
            own = std::make_unique<TiffFile>(m_file.source(), m_file.pageOffset());
            TiffPixels::For(own->get()); // the same codec settings as the caller's handle
        }
        return *own;
    }

private:
    const TiffFile &m_file;
    std::vector<std::unique_ptr<TiffFile>> m_own;
};

// How a decoded block's wanted rows reach the box: converted on the worker, in place, where that
// makes them no larger (8-bit and deeper pages), else as stored and converted by the caller.
struct RowForm {
    const TiffPixels &pixels;
    std::uint64_t rowBytes;
    bool converted;

    std::uint64_t bytesFor(std::uint32_t columns) const
    {
        return converted ? std::uint64_t(columns) * std::uint64_t(BytesPerPixel(pixels.channels())) : rowBytes;
    }
};

} // namespace

void CheckBlock(std::uint64_t bytes)
{
    if (bytes == 0 || bytes > limits::kMaxTiffBlock)
        Fail(kBlockTooLarge, {std::to_string(bytes), std::to_string(limits::kMaxTiffBlock >> 20)});
}

void StreamDecodedBlocks(const TiffFile &file, const Grid &grid, const TiffPixels &pixels, BoxStream &out)
{
    TIFF *tiff = file.get();
    const std::uint64_t blockBytes = grid.tiled ? TIFFTileSize64(tiff) : TIFFVStripSize64(tiff, grid.blockHeight);
    CheckBlock(blockBytes);
    const RowCost cost = CostOf(grid, out.fit(), false, pixels.bitsPerPixel());
    BoxSampler &sampler = out.sampler(QSize(int(grid.width), int(grid.height)), pixels.channels(), cost);
    const std::vector<Block> blocks = WantedBlocks(tiff, grid, &sampler, blockBytes, false, file.source().size());
    const RowForm form{pixels, grid.tiled ? TIFFTileRowSize64(tiff) : TIFFScanlineSize64(tiff),
                       !pixels.oneBit() && BytesPerPixel(pixels.channels()) * 8 <= int(pixels.bitsPerPixel())};
    // Each worker's libtiff handle holds the block's compressed bytes while it decodes.
    std::uint64_t compressed = 0;
    for (const Block &b : blocks)
        compressed = std::max(compressed, std::min<std::uint64_t>(TIFFGetStrileByteCount(tiff, b.number), limits::kMaxTiffBlock));
    const PoolSize pool = poolFor(compressed, blockBytes);
    const int threads = pool.threads;
    Handles handles(file, threads);
    const auto decode = [&](int worker, std::size_t job, Slot &slot) {
        const Block &b = blocks[job];
        const TiffFile &own = handles.of(worker);
        slot.pixels.resize(std::size_t(blockBytes));
        const tmsize_t got = grid.tiled ? TIFFReadTile(own.get(), slot.pixels.data(), b.x0, b.y0, 0, 0)
                                        : TIFFReadEncodedStrip(own.get(), b.number, slot.pixels.data(), tmsize_t(blockBytes));
        if (got < 0 || std::uint64_t(got) < (grid.tiled ? blockBytes : b.rows * form.rowBytes) || own.lostPixels())
            own.failRead(b.y0);
        if (!form.converted)
            return;
        // In place: a converted row is no longer than the stored one, and each pixel is read before it is written.
        std::uint8_t *to = slot.pixels.data();
        for (std::uint32_t r = 0; r < b.rows; ++r)
            if (sampler.wantsRow(b.y0 + r)) {
                pixels.convert(slot.pixels.data() + r * form.rowBytes, b.columns, to);
                to += form.bytesFor(b.columns);
            }
    };
    std::vector<std::uint8_t> converted(std::size_t(grid.blockWidth) * 4);
    std::uint8_t zero[4], one[4];
    pixels.bitLevels(zero, one);
    const auto take = [&](std::size_t job, Slot &slot) {
        const Block &b = blocks[job];
        const std::uint8_t *row = slot.pixels.data();
        for (std::uint32_t r = 0; r < b.rows; ++r) {
            const std::uint32_t y = b.y0 + r;
            if (!form.converted)
                row = slot.pixels.data() + r * form.rowBytes;
            if (!sampler.wantsRow(y))
                continue;
            if (form.converted) {
                sampler.addRowPart(y, b.x0, b.columns, row);
                row += form.bytesFor(b.columns);
            } else if (pixels.oneBit()) {
                sampler.addBitRowPart(y, b.x0, b.columns, row, zero, one);
            } else {
                pixels.convert(row, b.columns, converted.data());
                sampler.addRowPart(y, b.x0, b.columns, converted.data());
            }
        }
        out.advance(b.y0 + b.rows, grid.height);
    };
    DecodeInOrder(blocks.size(), threads, pool.ring, decode, take);
}

void StreamJpegBlocks(const TiffFile &file, const Grid &grid, const JpegBlocks &jpeg, BoxStream &out)
{
    TIFF *tiff = file.get();
    const QSize raster = jpeg.raster(grid);
    BoxSampler &sampler = out.sampler(raster, jpeg.channels());
    const std::uint32_t s = jpeg.scale();
    const std::uint64_t scaledBytes = std::uint64_t(grid.blockWidth / s + 1) * (grid.blockHeight / s + 1) * 3;
    const std::vector<Block> blocks = WantedBlocks(tiff, grid, nullptr, scaledBytes, true, file.source().size());
    struct Stored {
        std::uint64_t offset, bytes;
    };
    std::vector<Stored> stored;
    stored.reserve(blocks.size());
    for (const Block &b : blocks) {
        const Stored at{TIFFGetStrileOffset(tiff, b.number), TIFFGetStrileByteCount(tiff, b.number)};
        if (at.bytes == 0 || at.bytes > limits::kMaxTiffBlock || at.offset + at.bytes > std::uint64_t(file.source().size()))
            Fail(kCutShortAt, {std::to_string(b.y0)});
        stored.push_back(at);
    }
    std::uint64_t largest = 0;
    for (const Stored &at : stored)
        largest = std::max(largest, at.bytes);
    const PoolSize pool = poolFor(largest, scaledBytes);
    const int threads = pool.threads;
    std::vector<std::vector<std::uint8_t>> raw(static_cast<std::size_t>(threads));
    const auto decode = [&](int worker, std::size_t job, Slot &slot) {
        std::vector<std::uint8_t> &data = raw[std::size_t(worker)];
        data.resize(std::size_t(stored[job].bytes));
        if (file.source().readAt(qint64(stored[job].offset), data.data(), qint64(data.size())) != qint64(data.size()))
            Fail(kCutShortAt, {std::to_string(blocks[job].y0)});
        jpeg.decode(data.data(), data.size(), blocks[job].columns, blocks[job].rows, slot.pixels);
    };
    const std::size_t pixel = std::size_t(BytesPerPixel(jpeg.channels()));
    const auto take = [&](std::size_t job, Slot &slot) {
        const Block &b = blocks[job];
        const std::uint32_t columns = (b.columns + s - 1) / s, rows = (b.rows + s - 1) / s;
        for (std::uint32_t r = 0; r < rows; ++r)
            sampler.addRowPart(b.y0 / s + r, b.x0 / s, columns, slot.pixels.data() + std::size_t(r) * columns * pixel);
        out.advance(b.y0 + b.rows, grid.height);
    };
    DecodeInOrder(blocks.size(), threads, pool.ring, decode, take);
}

} // namespace velmora::photo::tiff
