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
    std::size_t ring;  // slots
    std::size_t batch; // consecutive blocks a worker takes at once
};

// Blocks a worker decodes between two hand-overs: about this many decoded bytes of them.
constexpr std::uint64_t kBatchBytes = std::uint64_t(256) << 10;
constexpr std::uint64_t kMaxBatch = 1024;

PoolSize poolFor(std::uint64_t workerBytes, std::uint64_t slotBytes)
{
    slotBytes = std::max<std::uint64_t>(slotBytes, 1);
    const std::uint64_t batch = std::clamp<std::uint64_t>(kBatchBytes / slotBytes, 1, kMaxBatch);
    for (int threads = DecodeThreads(); threads > 1; --threads) {
        const std::uint64_t held = std::uint64_t(threads) * workerBytes;
        const std::uint64_t fit = held < limits::kMaxTiffInFlight ? (limits::kMaxTiffInFlight - held) / slotBytes : 0;
        if (fit >= 2)
            return {threads, std::size_t(std::min<std::uint64_t>(fit, 2 * std::uint64_t(threads) * batch)), std::size_t(batch)};
    }
    return {1, 1, 1};
}

// One libtiff handle a worker, each opened on the page by the worker itself; the caller's own
// handle when it decodes alone, unless the workers undo the predictor themselves: then every
// handle is one of their own, told to leave the differences as stored.
class Handles {
public:
    Handles(const TiffFile &file, int threads, bool ownDifferences)
        : m_file(file), m_own(std::size_t(threads)), m_ownDifferences(ownDifferences)
    {
    }

    const TiffFile &of(int worker)
    {
        if (m_own.size() == 1 && !m_ownDifferences)
            return m_file;
        std::unique_ptr<TiffFile> &own = m_own[std::size_t(worker)];
        if (!own) {
            own = std::make_unique<TiffFile>(m_file.source(), m_file.pageOffset());
            TiffPixels::For(own->get()); // the same codec settings as the caller's handle
            if (m_ownDifferences && !TIFFSetField(own->get(), TIFFTAG_PREDICTOR, PREDICTOR_NONE))
                own->fail(Text(kUnreadable));
        }
        return *own;
    }

private:
    const TiffFile &m_file;
    std::vector<std::unique_ptr<TiffFile>> m_own;
    const bool m_ownDifferences;
};

// How a decoded block's wanted rows reach the box: converted on the worker, in place, where that
// makes them no larger (8-bit and deeper pages), else as stored and converted by the caller.
struct RowForm {
    const TiffPixels &pixels;
    std::uint64_t rowBytes;
    bool converted;
    RowLoop differences; // the predictor undone on the worker, or nullptr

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

namespace {

// A page's wanted blocks through libtiff: decode() on the workers, take() on the caller.
class LibtiffBlocks {
public:
    LibtiffBlocks(const TiffFile &file, const Grid &grid, const TiffPixels &pixels, BoxStream &out)
        : m_grid(grid), m_pixels(pixels), m_out(out), m_blockBytes(blockBytesOf(file.get(), grid)),
          m_sampler(out.sampler(QSize(int(grid.width), int(grid.height)), pixels.channels(),
                                CostOf(grid, out.fit(), false, pixels.everyRowCounts()))),
          m_blocks(WantedBlocks(file.get(), grid, &m_sampler, m_blockBytes, false, file.source().size())),
          m_form{pixels, grid.tiled ? TIFFTileRowSize64(file.get()) : TIFFScanlineSize64(file.get()),
                 !pixels.oneBit() && BytesPerPixel(pixels.channels()) * 8 <= int(pixels.bitsPerPixel()),
                 pixels.differencesLoop()},
          m_pool(poolFor(largestCompressed(file.get()), slotBytes())),
          m_handles(file, m_pool.threads, m_form.differences != nullptr),
          m_lines(std::size_t(m_pool.threads)), m_converted(std::size_t(grid.blockWidth) * 4)
    {
        pixels.bitLevels(m_zero, m_one);
    }

    void run()
    {
        DecodeInOrder(m_blocks.size(), m_pool.threads, m_pool.ring, m_pool.batch,
                      [this](int worker, std::size_t job, Slot &slot) { decode(worker, job, slot); },
                      [this](std::size_t job, Slot &slot) { take(job, slot); });
    }

private:
    static std::uint64_t blockBytesOf(TIFF *tiff, const Grid &grid)
    {
        const std::uint64_t bytes = grid.tiled ? TIFFTileSize64(tiff) : TIFFVStripSize64(tiff, grid.blockHeight);
        CheckBlock(bytes);
        return bytes;
    }

    // Strips of pages deeper than 8 bits are read a scanline at a time (decodeScanlines); 8-bit
    // rows are converted where libtiff leaves them, at no cost.
    bool byScanline() const
    {
        return !m_grid.tiled && m_form.converted && m_form.bytesFor(m_grid.blockWidth) < m_form.rowBytes;
    }

    // What one decoded block holds for the box: the wanted rows at 8 bits when read by scanline.
    std::uint64_t slotBytes() const
    {
        return byScanline() ? m_grid.blockHeight * m_form.bytesFor(m_grid.blockWidth) : m_blockBytes;
    }

    // Each worker's libtiff handle holds a block's compressed bytes while it decodes.
    std::uint64_t largestCompressed(TIFF *tiff) const
    {
        std::uint64_t largest = 0;
        for (const Block &b : m_blocks)
            largest = std::max(largest, std::min<std::uint64_t>(TIFFGetStrileByteCount(tiff, b.number), limits::kMaxTiffBlock));
        return largest;
    }

    void decode(int worker, std::size_t job, Slot &slot)
    {
        const Block &b = m_blocks[job];
        const TiffFile &own = m_handles.of(worker);
        if (byScanline())
            return decodeScanlines(own, b, m_lines[std::size_t(worker)], slot);
        slot.pixels.resize(std::size_t(m_blockBytes));
        const tmsize_t got = m_grid.tiled ? TIFFReadTile(own.get(), slot.pixels.data(), b.x0, b.y0, 0, 0)
                                          : TIFFReadEncodedStrip(own.get(), b.number, slot.pixels.data(), tmsize_t(m_blockBytes));
        if (got < 0 || std::uint64_t(got) < (m_grid.tiled ? m_blockBytes : b.rows * m_form.rowBytes) || own.lostPixels())
            own.failRead(b.y0);
        if (!own.endSupplied().empty())
            CheckJpegBlock(own, b.number);
        if (!m_form.converted)
            return;
        // In place: a converted row is no longer than the stored one, each pixel read before it is written.
        std::uint8_t *to = slot.pixels.data();
        for (std::uint32_t r = 0; r < b.rows; ++r)
            if (m_sampler.wantsRow(b.y0 + r)) {
                convertRow(slot.pixels.data() + r * m_form.rowBytes, b.columns, to);
                to += m_form.bytesFor(b.columns);
            }
    }

    // A strip a scanline at a time, up to its last wanted row, each wanted one converted while it
    // is in the cache: the slot holds the box's rows only, at 8 bits.
    void decodeScanlines(const TiffFile &own, const Block &b, std::vector<std::uint8_t> &line, Slot &slot) const
    {
        line.resize(std::size_t(m_form.rowBytes));
        slot.pixels.resize(std::size_t(b.rows * m_form.bytesFor(b.columns)));
        std::uint8_t *to = slot.pixels.data();
        const std::uint32_t end = b.y0 + b.rows;
        for (std::uint32_t y = b.y0; m_sampler.nextWantedRow(y) < end; ++y) {
            if (TIFFReadScanline(own.get(), line.data(), y, 0) < 0 || own.lostPixels())
                own.failRead(b.y0);
            if (m_sampler.wantsRow(y)) {
                convertRow(line.data(), b.columns, to);
                to += m_form.bytesFor(b.columns);
            }
        }
        if (!own.endSupplied().empty())
            CheckJpegBlock(own, b.number);
    }

    void convertRow(const std::uint8_t *stored, std::uint32_t columns, std::uint8_t *to) const
    {
        if (m_form.differences)
            m_form.differences(stored, columns, to);
        else
            m_pixels.convert(stored, columns, to);
    }

    void take(std::size_t job, Slot &slot)
    {
        const Block &b = m_blocks[job];
        const std::uint8_t *converted = slot.pixels.data();
        for (std::uint32_t r = 0; r < b.rows; ++r) {
            const std::uint32_t y = b.y0 + r;
            const std::uint8_t *stored = slot.pixels.data() + r * m_form.rowBytes;
            if (!m_sampler.wantsRow(y))
                continue;
            if (m_form.converted) {
                m_sampler.addRowPart(y, b.x0, b.columns, converted);
                converted += m_form.bytesFor(b.columns);
            } else if (m_pixels.oneBit()) {
                m_sampler.addBitRowPart(y, b.x0, b.columns, stored, m_zero, m_one);
            } else {
                m_pixels.convert(stored, b.columns, m_converted.data());
                m_sampler.addRowPart(y, b.x0, b.columns, m_converted.data());
            }
        }
        m_out.advance(b.y0 + b.rows, m_grid.height);
    }

    const Grid &m_grid;
    const TiffPixels &m_pixels;
    BoxStream &m_out;
    const std::uint64_t m_blockBytes;
    BoxSampler &m_sampler;
    const std::vector<Block> m_blocks;
    const RowForm m_form;
    const PoolSize m_pool;
    Handles m_handles;
    std::vector<std::vector<std::uint8_t>> m_lines; // a scanline a worker
    std::vector<std::uint8_t> m_converted;
    std::uint8_t m_zero[4] = {}, m_one[4] = {};
};

// Where each block's stream lies, checked against the file before any is read.
struct Stored {
    std::uint64_t offset, bytes;
};

std::vector<Stored> storedBlocks(TIFF *tiff, const std::vector<Block> &blocks, std::int64_t fileBytes)
{
    std::vector<Stored> stored;
    stored.reserve(blocks.size());
    for (const Block &b : blocks) {
        const Stored at{TIFFGetStrileOffset(tiff, b.number), TIFFGetStrileByteCount(tiff, b.number)};
        if (at.bytes > 0)
            CheckBlock(at.bytes);
        if (at.bytes == 0 || at.offset > std::uint64_t(fileBytes) || at.bytes > std::uint64_t(fileBytes) - at.offset)
            Fail(kCutShortAt, {std::to_string(b.y0)});
        stored.push_back(at);
    }
    return stored;
}

} // namespace

void StreamDecodedBlocks(const TiffFile &file, const Grid &grid, const TiffPixels &pixels, BoxStream &out)
{
    LibtiffBlocks(file, grid, pixels, out).run();
}

void StreamJpegBlocks(const TiffFile &file, const Grid &grid, const JpegBlocks &jpeg, BoxStream &out)
{
    TIFF *tiff = file.get();
    BoxSampler &sampler = out.sampler(jpeg.raster(grid), jpeg.channels());
    const std::uint32_t s = jpeg.scale();
    const std::uint64_t scaledBytes = std::uint64_t(grid.blockWidth / s + 1) * (grid.blockHeight / s + 1) * 3;
    const std::vector<Block> blocks = WantedBlocks(tiff, grid, nullptr, scaledBytes, true, file.source().size());
    const std::vector<Stored> stored = storedBlocks(tiff, blocks, file.source().size());
    std::uint64_t largest = 0;
    for (const Stored &at : stored)
        largest = std::max(largest, at.bytes);
    const PoolSize pool = poolFor(largest, scaledBytes);
    std::vector<std::vector<std::uint8_t>> raw(static_cast<std::size_t>(pool.threads));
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
    DecodeInOrder(blocks.size(), pool.threads, pool.ring, pool.batch, decode, take);
}

} // namespace velmora::photo::tiff
