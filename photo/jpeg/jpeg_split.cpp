#include "jpeg/jpeg_split.h"

#include "jpeg/entropy.h"

#include <algorithm>
#include <numeric>

#include <jpegint.h> // jpeg_natural_order: DQT values are written in zigzag order

#include "core/cpus.h"

#include <system_error>

namespace velmora::photo::jpeg {

namespace {

// The box's raster is small when it is split: its rows wait in memory for their turn.
constexpr std::size_t kMaxBufferedBytes = std::size_t(16) << 20;
constexpr std::uint32_t kMinMcuRows = 32;


void put16(std::vector<std::uint8_t> &out, unsigned value)
{
    out.push_back(std::uint8_t(value >> 8));
    out.push_back(std::uint8_t(value));
}

// A marker segment: FF, the marker, the length, the body.
void segment(std::vector<std::uint8_t> &out, int marker, const std::vector<std::uint8_t> &body)
{
    out.push_back(0xFF);
    out.push_back(std::uint8_t(marker));
    put16(out, unsigned(body.size() + 2));
    out.insert(out.end(), body.begin(), body.end());
}

void quantTable(std::vector<std::uint8_t> &out, int index, const JQUANT_TBL &table)
{
    const bool wide = std::any_of(std::begin(table.quantval), std::end(table.quantval), [](UINT16 v) { return v > 255; });
    std::vector<std::uint8_t> body{std::uint8_t((wide ? 0x10 : 0) | index)};
    for (int k = 0; k < DCTSIZE2; ++k) {
        const unsigned value = table.quantval[jpeg_natural_order[k]];
        if (wide)
            put16(body, value);
        else
            body.push_back(std::uint8_t(value));
    }
    segment(out, 0xDB, body);
}

void huffmanTable(std::vector<std::uint8_t> &out, int kindAndIndex, const JHUFF_TBL &table)
{
    std::vector<std::uint8_t> body{std::uint8_t(kindAndIndex)};
    int symbols = 0;
    for (int length = 1; length <= 16; ++length) {
        body.push_back(table.bits[length]);
        symbols += table.bits[length];
    }
    body.insert(body.end(), table.huffval, table.huffval + std::min(symbols, 256));
    segment(out, 0xC4, body);
}

// SOI, the tables the scan uses, DRI, a frame of `height` rows and the scan's own header.
std::vector<std::uint8_t> headerOf(const jpeg_decompress_struct &info, unsigned height)
{
    std::vector<std::uint8_t> out{0xFF, 0xD8};
    for (int i = 0; i < NUM_QUANT_TBLS; ++i)
        if (info.quant_tbl_ptrs[i])
            quantTable(out, i, *info.quant_tbl_ptrs[i]);
    for (int i = 0; i < NUM_HUFF_TBLS; ++i) {
        if (info.dc_huff_tbl_ptrs[i])
            huffmanTable(out, i, *info.dc_huff_tbl_ptrs[i]);
        if (info.ac_huff_tbl_ptrs[i])
            huffmanTable(out, 0x10 | i, *info.ac_huff_tbl_ptrs[i]);
    }
    std::vector<std::uint8_t> dri;
    put16(dri, info.restart_interval);
    segment(out, 0xDD, dri);
    std::vector<std::uint8_t> frame{8};
    put16(frame, height);
    put16(frame, info.image_width);
    frame.push_back(std::uint8_t(info.num_components));
    for (int c = 0; c < info.num_components; ++c) {
        const jpeg_component_info &component = info.comp_info[c];
        frame.push_back(std::uint8_t(component.component_id));
        frame.push_back(std::uint8_t(component.h_samp_factor << 4 | component.v_samp_factor));
        frame.push_back(std::uint8_t(component.quant_tbl_no));
    }
    segment(out, 0xC1, frame); // extended sequential: any table numbers
    std::vector<std::uint8_t> scan{std::uint8_t(info.comps_in_scan)};
    for (int i = 0; i < info.comps_in_scan; ++i) {
        const jpeg_component_info &component = *info.cur_comp_info[i];
        scan.push_back(std::uint8_t(component.component_id));
        scan.push_back(std::uint8_t(component.dc_tbl_no << 4 | component.ac_tbl_no));
    }
    for (const int spectral : {0, 63, 0}) // the whole spectrum, no successive approximation
        scan.push_back(std::uint8_t(spectral));
    segment(out, 0xDA, scan);
    return out;
}

} // namespace

std::optional<SplitPlan> PlanSplit(const jpeg_decompress_struct &info)
{
    const bool oneScan = info.comps_in_scan == info.num_components
                         && (info.num_components > 1 || (info.comp_info[0].h_samp_factor == 1 && info.comp_info[0].v_samp_factor == 1));
    // Smooth upsampling looks across the split; it is only used for small photos anyway.
    if (info.progressive_mode || info.arith_code || info.data_precision != 8 || info.restart_interval == 0 || !oneScan
        || info.do_fancy_upsampling
        || info.MCU_rows_in_scan < kMinMcuRows || AvailableCpus() < 2)
        return std::nullopt;
    const std::uint64_t perRow = info.MCUs_per_row, interval = info.restart_interval;
    // The rows between two restarts that begin an MCU row.
    const std::uint64_t rowsPerStep = interval / std::gcd(interval, perRow);
    // The second part first looks for its restart marker, so the first takes a little over half
    // (53 % measured best on a 108-megapixel photo).
    const std::uint64_t mcuRow = (std::uint64_t(info.MCU_rows_in_scan) * 53 / 100) / rowsPerStep * rowsPerStep;
    const auto outputPerRow = std::uint64_t(info.max_v_samp_factor) * std::uint64_t(info.min_DCT_scaled_size);
    const std::uint64_t outputRow = mcuRow * outputPerRow;
    if (mcuRow == 0 || outputRow >= info.output_height)
        return std::nullopt;
    const std::uint64_t rows = info.output_height - outputRow;
    if (rows * info.output_width * std::uint64_t(info.output_components) > kMaxBufferedBytes)
        return std::nullopt;
    return SplitPlan{std::uint32_t(mcuRow), mcuRow * perRow / interval, std::uint32_t(outputRow), std::uint32_t(rows)};
}

SecondPart::SecondPart(const SourceFile &file, const jpeg_decompress_struct &first, qint64 dataStart, const SplitPlan &plan)
    : m_file(file), m_dataStart(dataStart), m_plan(plan),
      m_rowBytes(std::size_t(first.output_width) * std::size_t(first.output_components))
{
    const std::uint64_t mcuHeight = 8 * std::uint64_t(first.max_v_samp_factor);
    m_header = headerOf(first, unsigned(first.image_height - plan.mcuRow * mcuHeight));
    m_settings = Settings{first.jpeg_color_space, first.out_color_space, first.scale_num, first.dct_method,
                          first.output_width};
    try {
        m_thread = std::thread([this] { run(); });
    } catch (const std::system_error &) {
        // out of threads: m_ok stays false, and the first decompressor decodes these rows itself
    }
}

SecondPart::~SecondPart()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
}

bool SecondPart::finished()
{
    if (m_thread.joinable())
        m_thread.join();
    return m_ok;
}

void SecondPart::run()
{
    try {
        decode();
    } catch (...) {
        m_ok = false; // the first decompressor decodes these rows itself and says what is wrong
    }
}

// The offset just after the restart marker that begins the second part; -1 when the data ends first.
qint64 SecondPart::afterRestart() const
{
    ByteReader bytes(m_file, m_dataStart);
    std::uint64_t seen = 0;
    while (!m_stop) {
        const int code = NextCodeAfterFf(bytes); // fill bounded: the first part fails on such a run itself
        if (code < 0)
            return -1;
        if (code < 0xD0 || code > 0xD7)
            continue; // FF 00, or the end: not found
        if (++seen == m_plan.restart)
            return code == 0xD0 + int((m_plan.restart - 1) & 7) ? bytes.position() : -1;
    }
    return -1;
}

void SecondPart::decode()
{
    const qint64 start = afterRestart();
    if (start < 0)
        return;
    std::unique_ptr<JpegLibrary> library = JpegLibrary::OpenPiece(m_file, m_header, start, int(m_plan.restart & 7));
    jpeg_decompress_struct &info = library->info();
    library->Guarded([&] {
        jpeg_read_header(&info, TRUE);
        info.jpeg_color_space = m_settings.in;
        info.out_color_space = m_settings.out;
        info.scale_num = m_settings.scaleNum;
        info.scale_denom = 8;
        info.dct_method = m_settings.dct;
        info.do_fancy_upsampling = FALSE; // as the first part: a split plan has none
        info.do_block_smoothing = FALSE;
        jpeg_start_decompress(&info);
    });
    if (info.output_width != m_settings.width || info.output_height != m_plan.outputRows
        || std::size_t(info.output_width) * std::size_t(info.output_components) != m_rowBytes)
        return;
    m_rows.resize(m_rowBytes * m_plan.outputRows);
    library->Guarded([&] {
        while (info.output_scanline < info.output_height && !m_stop) {
            JSAMPROW into = m_rows.data() + std::size_t(info.output_scanline) * m_rowBytes;
            jpeg_read_scanlines(&info, &into, 1);
        }
    });
    m_ok = !m_stop;
}

} // namespace velmora::photo::jpeg
