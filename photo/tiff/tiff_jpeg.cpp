#include "tiff/tiff_jpeg.h"

#include "core/failure.h"
#include "core/limits.h"
#include "tiff/tiff_failures.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>

#include <jpeglib.h>
#include <jerror.h>

namespace velmora::photo::tiff {

namespace {

struct Errors {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    bool endSupplied; // the data ran out and libjpeg went on as if an end marker followed
};

[[noreturn]] void onError(j_common_ptr info)
{
    auto *errors = reinterpret_cast<Errors *>(info->err);
    (*info->err->format_message)(info, errors->message);
    std::longjmp(errors->jump, 1);
}

// A warning is damaged data (bytes out of place, entropy data cut short): the block's pixels are
// wrong. The one exception is data that simply ends where the end marker would come, which many
// writers leave out: libjpeg supplies the marker, and a block short of data says so on its own
// ("premature end of data segment").
void onMessage(j_common_ptr info, int level)
{
    if (level >= 0)
        return;
    auto *errors = reinterpret_cast<Errors *>(info->err);
    if (info->err->msg_code != JWRN_JPEG_EOF)
        onError(info);
    if (!errors->endSupplied)
        (*info->err->format_message)(info, errors->message);
    errors->endSupplied = true;
}

std::uint32_t divideUp(std::uint32_t value, std::uint32_t by) { return (value + by - 1) / by; }

enum class Decoded { Whole, Failed, Short };

// The decompressor reports through `errors`: a failure jumps back, warnings are judged there.
void useErrors(jpeg_decompress_struct &info, Errors &errors)
{
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = onError;
    errors.manager.emit_message = onMessage;
}

// Creates the decompressor and reads the page's shared tables, then the block's own header; inside
// the caller's setjmp, so a failure here returns there.
void openStream(jpeg_decompress_struct &info, const std::vector<std::uint8_t> &tables, const std::uint8_t *data,
                std::size_t bytes)
{
    jpeg_create_decompress(&info);
    if (!tables.empty()) {
        jpeg_mem_src(&info, tables.data(), (unsigned long)tables.size());
        jpeg_read_header(&info, FALSE);
    }
    jpeg_mem_src(&info, data, (unsigned long)bytes);
    jpeg_read_header(&info, TRUE);
}

// libjpeg's part, plain data only (the error jump skips destructors). Failed leaves libjpeg's
// message in `errors`; Short is a stream of fewer pixels than its block.
Decoded decodeStream(Errors &errors, const std::vector<std::uint8_t> &tables, const std::uint8_t *data, std::size_t bytes,
                  J_COLOR_SPACE stored, std::uint32_t scale, std::uint8_t *out, std::uint32_t outWidth,
                  std::uint32_t outRows, int components)
{
    jpeg_decompress_struct info;
    useErrors(info, errors);
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        return Decoded::Failed;
    }
    openStream(info, tables, data, bytes);
    if (info.num_components != components)
        ERREXIT(&info, JERR_BAD_J_COLORSPACE);
    info.jpeg_color_space = stored;
    info.out_color_space = components == 3 ? JCS_RGB : JCS_GRAYSCALE;
    info.scale_num = 1;
    info.scale_denom = scale;
    jpeg_start_decompress(&info);
    const std::uint32_t width = std::min<std::uint32_t>(info.output_width, outWidth);
    // libjpeg's own memory, freed with it whichever way it ends.
    const JDIMENSION stride = info.output_width * JDIMENSION(components);
    JSAMPARRAY line = (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE, stride, 1);
    for (std::uint32_t y = 0; y < outRows; ++y) {
        if (info.output_scanline >= info.output_height)
            std::memset(line[0], 0, stride); // a stream shorter than its block: failed below
        else
            jpeg_read_scanlines(&info, line, 1);
        std::memcpy(out + std::size_t(y) * outWidth * std::size_t(components), line[0], std::size_t(width) * std::size_t(components));
    }
    const bool whole = info.output_height >= outRows && info.output_width >= outWidth;
    // A stream of several scans that ends early lost whole scans without a word: only a single
    // scan's end is known to be complete.
    const bool scansLost = errors.endSupplied && jpeg_has_multiple_scans(&info);
    jpeg_abort_decompress(&info);
    jpeg_destroy_decompress(&info);
    return scansLost ? Decoded::Failed : whole ? Decoded::Whole : Decoded::Short;
}

// Decodes a whole stream at 1/8, its colours as stored, for its warnings alone.
bool streamWhole(Errors &errors, const std::vector<std::uint8_t> &tables, const std::uint8_t *data, std::size_t bytes)
{
    jpeg_decompress_struct info;
    useErrors(info, errors);
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    openStream(info, tables, data, bytes);
    info.out_color_space = info.jpeg_color_space;
    info.scale_num = 1;
    info.scale_denom = 8;
    jpeg_start_decompress(&info);
    JSAMPARRAY line = (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
                                                info.output_width * JDIMENSION(info.output_components), 1);
    while (info.output_scanline < info.output_height)
        jpeg_read_scanlines(&info, line, 1);
    const bool scansLost = errors.endSupplied && jpeg_has_multiple_scans(&info);
    jpeg_abort_decompress(&info);
    jpeg_destroy_decompress(&info);
    return !scansLost;
}

} // namespace

void CheckJpegBlock(const TiffFile &file, std::uint32_t number)
{
    TIFF *tiff = file.get();
    std::uint16_t compression = 0;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression);
    const std::uint64_t bytes = TIFFGetStrileByteCount(tiff, number);
    if (compression != COMPRESSION_JPEG || bytes == 0 || bytes > limits::kMaxTiffBlock)
        FailWith(file.endSupplied());
    std::vector<std::uint8_t> data(static_cast<std::size_t>(bytes));
    const tmsize_t got = TIFFIsTiled(tiff) ? TIFFReadRawTile(tiff, number, data.data(), tmsize_t(bytes))
                                           : TIFFReadRawStrip(tiff, number, data.data(), tmsize_t(bytes));
    if (got <= 0)
        file.fail(file.endSupplied());
    std::vector<std::uint8_t> tables;
    std::uint32_t length = 0;
    const std::uint8_t *stored = nullptr;
    if (TIFFGetField(tiff, TIFFTAG_JPEGTABLES, &length, &stored) && stored && length > 0)
        tables.assign(stored, stored + length);
    Errors errors{};
    if (!streamWhole(errors, tables, data.data(), std::size_t(got)))
        FailWith(errors.message);
}

std::optional<JpegBlocks> JpegBlocks::For(TIFF *tiff, const Grid &grid, QSize fit)
{
    std::uint16_t compression = 0, bits = 8, samples = 1, planar = PLANARCONFIG_CONTIG, photometric = 0;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric);
    const bool colour = samples == 3 && (photometric == PHOTOMETRIC_RGB || photometric == PHOTOMETRIC_YCBCR);
    const bool gray = samples == 1 && photometric == PHOTOMETRIC_MINISBLACK;
    if (compression != COMPRESSION_JPEG || bits != 8 || (!colour && !gray) || fit.isEmpty()
        || (planar != PLANARCONFIG_CONTIG && samples > 1))
        return std::nullopt;
    JpegBlocks blocks;
    blocks.m_components = samples;
    blocks.m_ycbcr = photometric == PHOTOMETRIC_YCBCR;
    std::uint32_t length = 0;
    const std::uint8_t *tables = nullptr;
    if (TIFFGetField(tiff, TIFFTAG_JPEGTABLES, &length, &tables) && tables && length > 0)
        blocks.m_tables.assign(tables, tables + length);
    for (std::uint32_t scale : {8u, 4u, 2u, 1u}) {
        blocks.m_scale = scale;
        const QSize raster = blocks.raster(grid);
        const bool covers = raster.width() >= fit.width() && raster.height() >= fit.height();
        const bool aligned = (grid.blockWidth % scale == 0 || grid.across() == 1)
                             && (grid.blockHeight % scale == 0 || grid.down() == 1);
        if (covers && aligned)
            break;
    }
    return blocks;
}

// A tile at the right or bottom edge is coded whole, its padding included: a scaled pixel that
// holds padding is left out. A strip is coded to the page's edge, which libjpeg extends itself.
QSize JpegBlocks::raster(const Grid &grid) const
{
    const auto side = [&](std::uint32_t pixels) {
        return int(grid.tiled ? std::max<std::uint32_t>(1, pixels / m_scale) : divideUp(pixels, m_scale));
    };
    return QSize(side(grid.width), side(grid.height));
}

void JpegBlocks::decode(const std::uint8_t *data, std::size_t bytes, std::uint32_t columns, std::uint32_t rows,
                        std::vector<std::uint8_t> &out) const
{
    const std::uint32_t width = divideUp(columns, m_scale), height = divideUp(rows, m_scale);
    out.resize(std::size_t(width) * height * std::size_t(m_components));
    Errors errors{};
    const J_COLOR_SPACE stored = m_components == 1 ? JCS_GRAYSCALE : m_ycbcr ? JCS_YCbCr : JCS_RGB;
    switch (decodeStream(errors, m_tables, data, bytes, stored, m_scale, out.data(), width, height, m_components)) {
    case Decoded::Whole: return;
    case Decoded::Failed: FailWith(errors.message);
    case Decoded::Short: Fail(kJpegBlockShort);
    }
}

} // namespace velmora::photo::tiff
