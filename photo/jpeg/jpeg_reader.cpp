/*
 * Reads a JPEG in two steps: probe() has libjpeg parse the header, and stream() then delivers the
 * picture using what libjpeg holds after that, so probe() must come first. A progressive file
 * whose eighth-size image covers the fit goes to the DC walk, which is given the frame, the tables
 * and the offset of the first scan. Other files are decoded by libjpeg at a reduced scale, and the
 * rows the sampler asks for are passed on.
 */
#include "jpeg/jpeg.h"

#include "core/exif.h"
#include "jpeg/dc_preview.h"
#include "jpeg/jpeg_library.h"

namespace velmora::photo::jpeg {

namespace {

std::optional<JpegColours> coloursOf(J_COLOR_SPACE space)
{
    switch (space) {
    case JCS_GRAYSCALE: return JpegColours::Gray;
    case JCS_YCbCr: return JpegColours::YCbCr;
    case JCS_RGB: return JpegColours::Rgb;
    case JCS_CMYK: return JpegColours::Cmyk;
    case JCS_YCCK: return JpegColours::Ycck;
    default: return std::nullopt;
    }
}

// The frame and the tables libjpeg has read up to the first SOS, for the DC walk; nothing when
// the file is not one it takes (arithmetic coding, an odd colour space).
std::optional<JpegFrame> dcFrameOf(const jpeg_decompress_struct &info)
{
    const std::optional<JpegColours> colours = coloursOf(info.jpeg_color_space);
    const int count = info.num_components;
    // The DC walk decodes Huffman codes only, and the component counts match the colour spaces
    // accepted above.
    if (!info.progressive_mode || info.arith_code || !colours || (count != 1 && count != 3 && count != 4))
        return std::nullopt;
    JpegFrame frame{QSize(int(info.image_width), int(info.image_height)), {}, *colours};
    for (int c = 0; c < count; ++c) {
        const jpeg_component_info &component = info.comp_info[c];
        // The order is libjpeg's, and the DC walk's component indices refer to it; the id is what
        // a scan header is matched against.
        frame.components.push_back({component.component_id, component.h_samp_factor, component.v_samp_factor,
                                    component.quant_tbl_no});
    }
    return frame;
}

// Copies the tables as they stand after jpeg_read_header. A slot that libjpeg has not filled stays
// undefined, and the walk fails only if a first DC scan names it.
JpegTables tablesOf(const jpeg_decompress_struct &info)
{
    JpegTables tables;
    for (std::size_t i = 0; i < 4; ++i) {
        if (const JHUFF_TBL *huffman = info.dc_huff_tbl_ptrs[i]) {
            std::size_t symbols = 0;
            // libjpeg keeps the count for length n in bits[n] and leaves bits[0] unused, which is
            // why define() is given the address of bits[1].
            for (int length = 1; length <= 16; ++length)
                symbols += huffman->bits[length];
            tables.dc[i].define(&huffman->bits[1], huffman->huffval, std::min<std::size_t>(symbols, 256));
        }
        // Entry 0 is the DC step, the one value of the table that the walk needs.
        if (const JQUANT_TBL *quant = info.quant_tbl_ptrs[i])
            tables.quantDc[i] = quant->quantval[0];
    }
    tables.restartInterval = info.restart_interval;
    return tables;
}

// Adobe's CMYK as libjpeg gives it (inverted), made RGB as Qt's reader makes it.
void cmykToRgb(const std::uint8_t *cmyk, std::uint8_t *rgb, std::size_t pixels)
{
    for (std::size_t i = 0; i < pixels; ++i, cmyk += 4, rgb += 3) {
        // The values are inverted, so 255 means no ink: a colour of 200 with a black of 128 gives
        // 200 * 128 / 255 = 100.
        for (int c = 0; c < 3; ++c)
            rgb[c] = std::uint8_t(cmyk[c] * cmyk[3] / 255);
    }
}

// libjpeg's output at the smallest scale n/8 that still covers the fit.
void chooseScale(jpeg_decompress_struct &info, QSize fit)
{
    info.scale_denom = 8;
    // For 4000 x 3000 and a fit of 900 x 675, 1/8 gives 500 x 375 and 2/8 gives 1000 x 750, which
    // is taken. If no scale up to 7/8 covers the fit, the loop leaves 8/8, the full size.
    for (info.scale_num = 1; info.scale_num < 8; ++info.scale_num) {
        jpeg_calc_output_dimensions(&info);
        if (info.output_width >= JDIMENSION(fit.width()) && info.output_height >= JDIMENSION(fit.height()))
            return;
    }
}

void decodeScaled(JpegLibrary &library, BoxStream &out)
{
    jpeg_decompress_struct &info = library.info();
    const J_COLOR_SPACE space = info.jpeg_color_space;
    const bool cmyk = space == JCS_CMYK || space == JCS_YCCK;
    // libjpeg turns YCCK into CMYK but not into RGB, so four-channel files come out as CMYK and
    // are converted row by row below.
    info.out_color_space = space == JCS_GRAYSCALE ? JCS_GRAYSCALE : cmyk ? JCS_CMYK : JCS_RGB;
    // These settings trade accuracy for speed, and have to be made before jpeg_start_decompress,
    // which picks its routines from them.
    info.dct_method = JDCT_IFAST;
    info.do_fancy_upsampling = FALSE;
    info.do_block_smoothing = FALSE;
    library.Guarded([&] {
        chooseScale(info, out.fit());
        jpeg_start_decompress(&info);
    });
    const QSize scaled(int(info.output_width), int(info.output_height));
    BoxSampler &sampler = out.sampler(scaled, space == JCS_GRAYSCALE ? Channels::Gray : Channels::Rgb);
    // The buffers are made between the two guarded steps: an error jump skips destructors, so
    // nothing that owns memory may be created inside one.
    std::vector<std::uint8_t> row(std::size_t(scaled.width()) * std::size_t(info.output_components));
    std::vector<std::uint8_t> rgb(cmyk ? std::size_t(scaled.width()) * 3 : 0);
    library.Guarded([&] {
        for (;;) {
            // With output_scanline at 10 and row 13 wanted, three rows are skipped and the next
            // one read is 13. A wanted row at or past the height ends the loop.
            const std::uint32_t wanted = sampler.nextWantedRow(info.output_scanline);
            if (wanted >= info.output_height)
                break;
            if (wanted > info.output_scanline)
                jpeg_skip_scanlines(&info, wanted - info.output_scanline);
            JSAMPROW into = row.data();
            jpeg_read_scanlines(&info, &into, 1);
            if (cmyk)
                cmykToRgb(row.data(), rgb.data(), std::size_t(scaled.width()));
            sampler.addRow(wanted, cmyk ? rgb.data() : row.data());
            out.advance(wanted + 1, info.output_height);
        }
    }); // the rest of the file is never read
}

// Keeps a reference to the source file, which must outlive the reader because stream() opens the
// DC walk on it.
class JpegReader final : public Reader {
public:
    explicit JpegReader(const SourceFile &file) : m_file(file), m_library(JpegLibrary::Open(file)) {}

    Probe probe() override
    {
        jpeg_decompress_struct &info = m_library->info();
        m_library->Guarded([&] { jpeg_read_header(&info, TRUE); });
        // The EXIF bytes are gathered by the APP1 callback while the header is read, so they can
        // be asked for only after that call.
        return Probe{QSize(int(info.image_width), int(info.image_height)),
                     ExifTurn(m_library->exif().data(), m_library->exif().size())};
    }

    void stream(BoxStream &out) override
    {
        if (out.fit().isEmpty())
            return;
        const jpeg_decompress_struct &info = m_library->info();
        const QSize stored(int(info.image_width), int(info.image_height));
        // If the DC image were smaller than the fit, it would have to be enlarged, so such a file
        // is decoded by libjpeg instead.
        if (const std::optional<JpegFrame> frame = dcFrameOf(info); frame && DcImageCovers(stored, out.fit())) {
            // libjpeg stops right after the SOS segment: FF DA, its length, Ns, 2 bytes a component, 3 more.
            const qint64 sos = m_library->consumed() - (2 + 2 + 1 + 2 * qint64(info.comps_in_scan) + 3);
            out.setPicture(ProgressiveDcPreview(m_file, sos, *frame, tablesOf(info), out.fit(), out));
            return;
        }
        decodeScaled(*m_library, out);
    }

private:
    const SourceFile &m_file;
    std::unique_ptr<JpegLibrary> m_library;
};

} // namespace

bool Recognises(ByteView head) { return head.startsWith("\xFF\xD8"); }

std::unique_ptr<Reader> Open(const SourceFile &file) { return std::make_unique<JpegReader>(file); }

} // namespace velmora::photo::jpeg
