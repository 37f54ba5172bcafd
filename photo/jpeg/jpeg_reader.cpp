#include "jpeg/jpeg.h"

#include "core/byte_reader.h"
#include "core/exif.h"
#include "core/limits.h"
#include "jpeg/dc_preview.h"
#include "jpeg/jpeg_library.h"
#include "jpeg/jpeg_scaled.h"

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
    // A baseline file whose first scan lacks a component has its components in scans of their
    // own: libjpeg would keep every coefficient of the picture. One whose scan holds them all is
    // walked on two cores (dc_split.h).
    const bool sequential = !info.progressive_mode;
    // Arithmetic coding only where the AC coefficients need not be decoded to be passed over.
    if (!(info.progressive_mode || sequential) || (info.arith_code && sequential) || !colours
        || (count != 1 && count != 3 && count != 4))
        return std::nullopt;
    JpegFrame frame{QSize(int(info.image_width), int(info.image_height)), {}, *colours,
                    (*colours == JpegColours::Cmyk || *colours == JpegColours::Ycck) && info.saw_Adobe_marker,
                    sequential, bool(info.arith_code)};
    for (int c = 0; c < count; ++c) {
        const jpeg_component_info &component = info.comp_info[c];
        frame.components.push_back({component.component_id, component.h_samp_factor, component.v_samp_factor,
                                    component.quant_tbl_no});
    }
    return frame;
}

// What libjpeg keeps of a file whose scans it must all read before the first row: every block.
std::int64_t coefficientBytes(const jpeg_decompress_struct &info)
{
    std::int64_t blocks = 0;
    for (int c = 0; c < info.num_components; ++c)
        blocks += std::int64_t(info.comp_info[c].width_in_blocks) * std::int64_t(info.comp_info[c].height_in_blocks);
    return blocks * std::int64_t(sizeof(JBLOCK));
}

// Whether the file holds few scans after `from`, within limits::kMaxJpegWholeBytes (FF DA cannot
// occur inside scan data: an FF there is followed by 00).
bool fewScans(const SourceFile &file, qint64 from)
{
    ByteReader bytes(file, from);
    std::int64_t seen = 0;
    int scans = 0;
    bool afterFf = false;
    for (;;) {
        const std::span<const std::uint8_t> piece = bytes.piece();
        if (piece.empty())
            return true;
        seen += std::int64_t(piece.size());
        if (seen > limits::kMaxJpegWholeBytes)
            return false;
        for (const std::uint8_t byte : piece) {
            if (afterFf && byte == 0xDA && ++scans > limits::kMaxJpegWholeScans)
                return false;
            afterFf = byte == 0xFF;
        }
    }
}

// The DC values make the box when they give each box pixel about 3 a side, or when libjpeg would
// have too much to keep or to pass over for a finer scale; a small file is decoded by libjpeg.
bool drawnFromDc(const jpeg_decompress_struct &info, const SourceFile &file, qint64 from, QSize fit)
{
    const QSize stored(int(info.image_width), int(info.image_height));
    if (DcImageCovers(stored, fit, kSharpCover))
        return true;
    // A scan of every component is decoded a row at a time by libjpeg, in its bounds.
    const bool interleaved = !info.progressive_mode && info.comps_in_scan == info.num_components;
    return !interleaved && DcImageCovers(stored, fit)
           && (coefficientBytes(info) > limits::kMaxJpegWholeCoefficientBytes || !fewScans(file, from));
}

void define(JpegHuffman &table, const JHUFF_TBL *huffman)
{
    if (!huffman)
        return;
    std::size_t symbols = 0;
    for (int length = 1; length <= 16; ++length)
        symbols += huffman->bits[length];
    table.define(&huffman->bits[1], huffman->huffval, std::min<std::size_t>(symbols, 256));
}

JpegTables tablesOf(const jpeg_decompress_struct &info)
{
    JpegTables tables;
    for (std::size_t i = 0; i < 4; ++i) {
        define(tables.dc[i], info.dc_huff_tbl_ptrs[i]);
        define(tables.ac[i], info.ac_huff_tbl_ptrs[i]);
        if (const JQUANT_TBL *quant = info.quant_tbl_ptrs[i])
            tables.quantDc[i] = quant->quantval[0];
    }
    tables.restartInterval = info.restart_interval;
    for (std::size_t i = 0; i < 4; ++i) {
        tables.dcLower[i] = info.arith_dc_L[i];
        tables.dcUpper[i] = info.arith_dc_U[i];
    }
    return tables;
}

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
        const jpeg_decompress_struct &info = m_library->info();
        const std::optional<JpegFrame> frame = dcFrameOf(info);
        // A box 0 pixels high still has the data it would start from checked.
        const QSize fit = out.fit().isEmpty() ? QSize(1, 1) : out.fit();
        if (frame && drawnFromDc(info, m_file, m_library->consumed(), fit)) {
            streamDc(*frame, fit, out);
            return;
        }
        if (out.fit().isEmpty())
            return CheckFirstRow(*m_library);
        out.setColour(colours());
        DecodeScaled(*m_library, out, m_file);
    }

private:
    void streamDc(const JpegFrame &frame, QSize fit, BoxStream &out)
    {
        const jpeg_decompress_struct &info = m_library->info();
        // libjpeg stops right after the SOS segment: FF DA, its length, Ns, 2 bytes a component, 3 more.
        const qint64 sos = m_library->consumed() - (2 + 2 + 1 + 2 * qint64(info.comps_in_scan) + 3);
        JpegDcBox box(frame, fit);
        ProgressiveDcPreview(m_file, sos, frame, tablesOf(info), box, out);
        if (out.fit().isEmpty())
            return;
        const ColourTags tags = colours();
        if (frame.colours != JpegColours::Cmyk && frame.colours != JpegColours::Ycck) {
            out.setColour(tags);
            return out.setPicture(box.picture());
        }
        const std::vector<std::uint8_t> inks = box.inks();
        std::optional<QImage> managed = ConvertCmykToSrgb(inks.data(), fit.width(), fit.height(), tags);
        out.setPicture(managed ? *managed : PlainCmykToRgb(inks.data(), fit));
    }

    ColourTags colours() const
    {
        ColourTags tags;
        tags.icc = m_library->iccProfile();
        return tags;
    }

    const SourceFile &m_file;
    std::unique_ptr<JpegLibrary> m_library;
};

} // namespace

bool Recognises(ByteView head) { return head.startsWith("\xFF\xD8"); }

std::unique_ptr<Reader> Open(const SourceFile &file) { return std::make_unique<JpegReader>(file); }

} // namespace velmora::photo::jpeg
