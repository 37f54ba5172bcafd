#include "tiff/tiff_stream.h"

#include "core/limits.h"
#include "tiff/tiff_blocks.h"
#include "tiff/tiff_failures.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace velmora::photo::tiff {

namespace {

QSize sizeOf(const Grid &grid) { return QSize(int(grid.width), int(grid.height)); }

// A page stored as one strip too large to hold: its scanlines in order (libtiff cannot skip
// ahead in a compressed strip), up to the last one the box samples.
void streamScanlines(const TiffFile &file, const Grid &grid, const TiffPixels &pixels, BoxStream &out)
{
    TIFF *tiff = file.get();
    CheckBlock(std::uint64_t(TIFFScanlineSize64(tiff)));
    BoxSampler &sampler = out.sampler(sizeOf(grid), pixels.channels());
    WantedBlocks(tiff, grid, &sampler, std::uint64_t(TIFFVStripSize64(tiff, grid.blockHeight)), false, file.source().size());
    std::vector<std::uint8_t> line(std::size_t(TIFFScanlineSize64(tiff)));
    std::vector<std::uint8_t> converted(std::size_t(grid.width) * 4);
    std::uint32_t y = 0;
    for (; sampler.nextWantedRow(y) < grid.height; ++y) {
        if (TIFFReadScanline(tiff, line.data(), y, 0) < 0 || file.lostPixels())
            file.failRead(y);
        out.advance(y + 1, grid.height);
        if (sampler.wantsRow(y)) {
            pixels.convert(line.data(), grid.width, converted.data());
            sampler.addRow(y, converted.data());
        }
    }
    for (std::uint32_t strip = 0; y > 0 && !file.endSupplied().empty() && strip <= TIFFComputeStrip(tiff, y - 1, 0); ++strip)
        CheckJpegBlock(file, strip);
}

// Each plane's handle holds the stored bytes of its strip while it reads it: their sum, the
// largest strip of each plane, is bounded like the blocks in flight on the pool.
void checkPlanesHeld(TIFF *tiff, std::uint16_t planes)
{
    const std::uint32_t strips = TIFFNumberOfStrips(tiff), perPlane = strips / std::max<std::uint32_t>(planes, 1);
    std::uint64_t held = 0;
    for (std::uint16_t p = 0; p < planes; ++p) {
        std::uint64_t largest = 0;
        for (std::uint32_t s = p * perPlane; s < (p + 1u) * perPlane && s < strips; ++s)
            largest = std::max(largest, TIFFGetStrileByteCount(tiff, s));
        held += largest;
    }
    if (held > limits::kMaxTiffInFlight)
        Fail(kBlockTooLarge, {std::to_string(held), std::to_string(limits::kMaxTiffInFlight >> 20)});
}

// A planar page whose strips are too large to hold as RGBA (a strip a plane, say): each plane's
// scanlines in order on a handle of its own (libtiff starts a strip's decoding again whenever
// the strip changes), interleaved into rows of whole-byte samples.
void streamPlanes(const TiffFile &file, const Grid &grid, const TiffPixels &pixels, BoxStream &out)
{
    TIFF *tiff = file.get();
    std::uint16_t planes = 1, bits = 8;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &planes);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    const auto lineBytes = std::size_t(TIFFScanlineSize64(tiff)); // one plane's row
    CheckBlock(std::uint64_t(lineBytes) * planes);
    checkPlanesHeld(tiff, planes);
    BoxSampler &sampler = out.sampler(sizeOf(grid), pixels.channels());
    WantedBlocks(tiff, grid, &sampler, std::uint64_t(TIFFVStripSize64(tiff, grid.blockHeight)) * planes, false,
                 file.source().size());
    std::vector<std::unique_ptr<TiffFile>> others; // planes 1 on; plane 0 on the caller's handle
    for (std::uint16_t p = 1; p < planes; ++p)
        others.push_back(std::make_unique<TiffFile>(file.source(), file.pageOffset()));
    const std::size_t sampleBytes = bits / 8u, pixelBytes = sampleBytes * planes;
    std::vector<std::uint8_t> lines(lineBytes * planes), row(lineBytes * planes), converted(std::size_t(grid.width) * 4);
    std::uint32_t y = 0;
    for (; sampler.nextWantedRow(y) < grid.height; ++y) {
        for (std::uint16_t p = 0; p < planes; ++p) {
            const TiffFile &own = p == 0 ? file : *others[p - 1u];
            if (TIFFReadScanline(own.get(), lines.data() + p * lineBytes, y, p) < 0 || own.lostPixels())
                own.failRead(y);
        }
        out.advance(y + 1, grid.height);
        if (!sampler.wantsRow(y))
            continue;
        for (std::size_t x = 0; x < grid.width; ++x)
            for (std::size_t p = 0; p < planes; ++p)
                std::memcpy(&row[x * pixelBytes + p * sampleBytes], &lines[p * lineBytes + x * sampleBytes], sampleBytes);
        pixels.convert(row.data(), grid.width, converted.data());
        sampler.addRow(y, converted.data());
    }
    for (std::uint16_t p = 0; y > 0 && p < planes; ++p) {
        const TiffFile &own = p == 0 ? file : *others[p - 1u];
        for (std::uint32_t s = TIFFComputeStrip(tiff, 0, p); !own.endSupplied().empty() && s <= TIFFComputeStrip(tiff, y - 1, p); ++s)
            CheckJpegBlock(own, s);
    }
}

// Samples libtiff would only copy: read where they lie, in the machine's byte order. Not so with
// FillOrder 2, whose every byte libtiff reverses, bit by bit, whatever the depth.
bool readableInPlace(TIFF *tiff, const TiffPixels &pixels)
{
    std::uint16_t compression = COMPRESSION_NONE, bits = 8, fillOrder = FILLORDER_MSB2LSB;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_FILLORDER, &fillOrder);
    const bool swapped = TIFFIsByteSwapped(tiff) && bits > 8;
    return compression == COMPRESSION_NONE && fillOrder != FILLORDER_LSB2MSB
           && !(swapped && bits != 16 && bits != 24 && bits != 32 && bits != 64) && pixels.bitsPerPixel() > 0;
}

void toMachineOrder(TIFF *tiff, std::vector<std::uint8_t> &row)
{
    std::uint16_t bits = 8;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    if (!TIFFIsByteSwapped(tiff) || bits <= 8)
        return;
    if (bits == 16)
        TIFFSwabArrayOfShort(reinterpret_cast<std::uint16_t *>(row.data()), tmsize_t(row.size() / 2));
    else if (bits == 24)
        TIFFSwabArrayOfTriples(row.data(), tmsize_t(row.size() / 3));
    else if (bits == 32)
        TIFFSwabArrayOfLong(reinterpret_cast<std::uint32_t *>(row.data()), tmsize_t(row.size() / 4));
    else
        TIFFSwabArrayOfLong8(reinterpret_cast<std::uint64_t *>(row.data()), tmsize_t(row.size() / 8));
}

// Uncompressed rows the box wants, each read from where its strip or tile holds it.
void streamInPlace(const TiffFile &file, const Grid &grid, const TiffPixels &pixels, BoxStream &out)
{
    TIFF *tiff = file.get();
    const std::uint64_t rowBytes = grid.tiled ? TIFFTileRowSize64(tiff) : TIFFScanlineSize64(tiff);
    CheckBlock(rowBytes);
    const RowCost cost = CostOf(grid, out.fit(), true, pixels.everyRowCounts());
    BoxSampler &sampler = out.sampler(sizeOf(grid), pixels.channels(), cost);
    std::vector<std::uint8_t> row(std::size_t(rowBytes) + 8); // whole 8-byte samples for the swap
    std::vector<std::uint8_t> converted(std::size_t(grid.blockWidth) * 4);
    std::uint8_t zero[4], one[4];
    pixels.bitLevels(zero, one);
    for (std::uint32_t y = sampler.nextWantedRow(0); y < grid.height; y = sampler.nextWantedRow(y + 1)) {
        const std::uint32_t top = y - y % grid.blockHeight;
        for (std::uint64_t x0 = 0; x0 < grid.width; x0 += grid.blockWidth) {
            const auto x = std::uint32_t(x0);
            const std::uint32_t block = grid.tiled ? TIFFComputeTile(tiff, x, y, 0, 0) : TIFFComputeStrip(tiff, y, 0);
            const std::uint64_t at = (y - top) * rowBytes;
            row.resize(std::size_t(rowBytes));
            if (TIFFGetStrileByteCount(tiff, block) < at + rowBytes
                || file.source().readAt(qint64(TIFFGetStrileOffset(tiff, block) + at), row.data(), qint64(rowBytes)) != qint64(rowBytes))
                Fail(kCutShortAt, {std::to_string(y)});
            toMachineOrder(tiff, row);
            const std::uint32_t columns = std::min(grid.blockWidth, grid.width - x);
            if (pixels.oneBit()) {
                sampler.addBitRowPart(y, x, columns, row.data(), zero, one);
                continue;
            }
            pixels.convert(row.data(), columns, converted.data());
            sampler.addRowPart(y, x, columns, converted.data());
        }
        out.advance(y + 1, grid.height);
    }
}

// libtiff's RGBA pixels come premultiplied: the alpha is divided out.
void unpremultiplied(const std::uint32_t *pixel, std::uint32_t count, std::uint8_t *to)
{
    for (std::uint32_t x = 0; x < count; ++x, ++pixel) {
        const std::uint32_t a = TIFFGetA(*pixel);
        for (std::uint32_t c : {TIFFGetR(*pixel), TIFFGetG(*pixel), TIFFGetB(*pixel)})
            *to++ = std::uint8_t(a == 255 ? c : a == 0 ? 0 : std::min<std::uint32_t>(255, (c * 255 + a / 2) / a));
        *to++ = std::uint8_t(a);
    }
}

// Every other kind, through libtiff's RGBA conversion one strip or tile at a time, kept in stored
// orientation. Raises EInvalidGraphic with libtiff's words for a kind it cannot convert.
void streamRgba(const TiffFile &file, const Grid &grid, BoxStream &out)
{
    TIFF *tiff = file.get();
    char message[1024] = {};
    TIFFRGBAImage image{};
    if (!TIFFRGBAImageOK(tiff, message) || !TIFFRGBAImageBegin(&image, tiff, 1, message))
        file.fail(message);
    struct End {
        TIFFRGBAImage *image;
        ~End() { TIFFRGBAImageEnd(image); }
    } end{&image};
    image.req_orientation = image.orientation; // kept as stored: the box picture is turned at the end
    BoxSampler &sampler = out.sampler(sizeOf(grid), Channels::Rgba);
    const std::uint64_t blockBytes = std::uint64_t(grid.blockWidth) * grid.blockHeight * 4;
    CheckBlock(blockBytes);
    std::uint16_t samples = 1;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    const std::vector<Block> blocks = WantedBlocks(tiff, grid, &sampler, blockBytes * samples, false, file.source().size());
    std::vector<std::uint32_t> raster(std::size_t(blockBytes / 4));
    std::vector<std::uint8_t> converted(std::size_t(grid.blockWidth) * 4);
    for (const Block &b : blocks) {
        image.row_offset = int(b.y0);
        image.col_offset = int(b.x0);
        if (!TIFFRGBAImageGet(&image, raster.data(), b.columns, b.rows) || file.lostPixels())
            file.failRead(b.y0);
        for (std::uint16_t plane = 0; !file.endSupplied().empty() && plane < (image.isContig ? 1 : samples); ++plane)
            CheckJpegBlock(file, grid.tiled ? TIFFComputeTile(tiff, b.x0, b.y0, 0, plane) : TIFFComputeStrip(tiff, b.y0, plane));
        for (std::uint32_t r = 0; r < b.rows; ++r) {
            if (!sampler.wantsRow(b.y0 + r))
                continue;
            unpremultiplied(raster.data() + std::size_t(r) * b.columns, b.columns, converted.data());
            sampler.addRowPart(b.y0 + r, b.x0, b.columns, converted.data());
        }
        out.advance(b.y0 + b.rows, grid.height);
    }
}

} // namespace

void StreamTiffPage(const TiffFile &file, BoxStream &out)
{
    TIFF *tiff = file.get();
    const Grid grid = GridOf(tiff);
    if (const std::optional<JpegBlocks> jpeg = JpegBlocks::For(tiff, grid, out.fit()))
        return StreamJpegBlocks(file, grid, *jpeg, out);
    const std::optional<TiffPixels> pixels = TiffPixels::For(tiff);
    if (!pixels) {
        const std::optional<TiffPixels> planes = TiffPixels::ForInterleavedPlanes(tiff);
        if (planes && !grid.tiled && std::uint64_t(grid.blockWidth) * grid.blockHeight * 4 > limits::kMaxTiffBlock)
            return streamPlanes(file, grid, *planes, out);
        return streamRgba(file, grid, out);
    }
    if (readableInPlace(tiff, *pixels))
        return streamInPlace(file, grid, *pixels, out);
    const std::uint64_t blockBytes = grid.tiled ? TIFFTileSize64(tiff) : TIFFVStripSize64(tiff, grid.blockHeight);
    if (!grid.tiled && blockBytes > limits::kMaxTiffBlock)
        return streamScanlines(file, grid, *pixels, out);
    StreamDecodedBlocks(file, grid, *pixels, out);
}

} // namespace velmora::photo::tiff
