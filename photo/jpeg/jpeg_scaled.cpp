#include "jpeg/jpeg_scaled.h"

#include "jpeg/jpeg_split.h"

#include <cstring>
#include <vector>

namespace velmora::photo::jpeg {

namespace {

bool isInks(J_COLOR_SPACE space) { return space == JCS_CMYK || space == JCS_YCCK; }

// libjpeg's output at 1/8, 1/4, 1/2 or full size: the smallest at least kSharpCover times the fit
// on both sides, else full size. The odd scales' shortened inverse DCT blurs and rings, and a box
// pixel drawn from fewer than about 3 decoded pixels a side turns blocky.
void chooseScale(jpeg_decompress_struct &info, QSize fit)
{
    const J_COLOR_SPACE space = info.jpeg_color_space;
    info.out_color_space = space == JCS_GRAYSCALE ? JCS_GRAYSCALE : isInks(space) ? JCS_CMYK : JCS_RGB;
    info.scale_denom = 8;
    const auto wanted = [](int side) { return JDIMENSION(kSharpCover * std::uint64_t(side)); };
    for (info.scale_num = 1; info.scale_num < 8; info.scale_num *= 2) {
        jpeg_calc_output_dimensions(&info);
        if (info.output_width >= wanted(fit.width()) && info.output_height >= wanted(fit.height()))
            break;
    }
    const bool fine = 2 * info.scale_num >= info.scale_denom;
    info.dct_method = fine ? JDCT_ISLOW : JDCT_IFAST;
    info.do_fancy_upsampling = fine ? TRUE : FALSE;
    info.do_block_smoothing = FALSE;
}

// Adobe's CMYK stores 255 - ink.
void invert(std::vector<std::uint8_t> &row)
{
    for (std::uint8_t &value : row)
        value = std::uint8_t(255 - value);
}

// Rows [output_scanline, end) of libjpeg's output into the box.
void readRows(JpegLibrary &library, BoxSampler &sampler, BoxStream &out, std::uint32_t end, bool inverted)
{
    jpeg_decompress_struct &info = library.info();
    std::vector<std::uint8_t> row(std::size_t(info.output_width) * std::size_t(info.output_components));
    library.Guarded([&] {
        for (;;) {
            const std::uint32_t wanted = sampler.nextWantedRow(info.output_scanline);
            if (wanted >= end)
                break;
            if (wanted > info.output_scanline)
                jpeg_skip_scanlines(&info, wanted - info.output_scanline);
            JSAMPROW into = row.data();
            jpeg_read_scanlines(&info, &into, 1);
            if (inverted)
                invert(row);
            sampler.addRow(wanted, row.data());
            out.advance(wanted + 1, info.output_height);
        }
    });
}

// The first row below the split, decoded by the first decompressor and dropped: libjpeg then meets
// the restart marker that starts the second part, and any bytes stray before it, as one decode of
// the whole file meets them.
void crossSplit(JpegLibrary &library, std::uint32_t outputRow)
{
    jpeg_decompress_struct &info = library.info();
    std::vector<std::uint8_t> row(std::size_t(info.output_width) * std::size_t(info.output_components));
    library.Guarded([&] {
        if (info.output_scanline < outputRow)
            jpeg_skip_scanlines(&info, outputRow - info.output_scanline);
        JSAMPROW into = row.data();
        jpeg_read_scanlines(&info, &into, 1);
    });
}

} // namespace

void DecodeScaled(JpegLibrary &library, BoxStream &out, const SourceFile &file)
{
    jpeg_decompress_struct &info = library.info();
    const bool inks = isInks(info.jpeg_color_space);
    const bool inverted = inks && info.saw_Adobe_marker;
    const qint64 dataStart = library.consumed(); // the scan data, before libjpeg reads any of it
    library.Guarded([&] {
        chooseScale(info, out.fit());
        jpeg_start_decompress(&info);
    });
    const QSize scaled(int(info.output_width), int(info.output_height));
    const Channels channels = info.out_color_space == JCS_GRAYSCALE ? Channels::Gray : inks ? Channels::Cmyk : Channels::Rgb;
    BoxSampler &sampler = out.sampler(scaled, channels);
    const std::optional<SplitPlan> plan = PlanSplit(info);
    if (!plan)
        return readRows(library, sampler, out, info.output_height, inverted); // the rest of the file is never read
    SecondPart second(file, info, dataStart, *plan);
    readRows(library, sampler, out, plan->outputRow, inverted);
    if (!second.finished())
        return readRows(library, sampler, out, info.output_height, inverted);
    crossSplit(library, plan->outputRow);
    std::vector<std::uint8_t> row(std::size_t(scaled.width()) * std::size_t(info.output_components));
    for (std::uint32_t i = 0; i < plan->outputRows; ++i) {
        std::memcpy(row.data(), second.row(i), row.size());
        if (inverted)
            invert(row);
        sampler.addRow(plan->outputRow + i, row.data());
        out.advance(plan->outputRow + i + 1, info.output_height);
    }
}

void CheckFirstRow(JpegLibrary &library)
{
    jpeg_decompress_struct &info = library.info();
    library.Guarded([&] {
        chooseScale(info, QSize(1, 1));
        jpeg_start_decompress(&info);
    });
    std::vector<std::uint8_t> row(std::size_t(info.output_width) * std::size_t(info.output_components));
    library.Guarded([&] {
        JSAMPROW into = row.data();
        jpeg_read_scanlines(&info, &into, 1);
    });
}

} // namespace velmora::photo::jpeg
