/*
 * Walks a JPEG's segments from the first SOS and decodes just the scans that bring each
 * component's first DC values, adding every block to the box as it is read. Each step consumes the
 * segment or scan of the current marker and returns the marker after it, which picks the next
 * step. Tables met on the way update the walk's own copy, so a scan sees those in force at its
 * place in the file. A component is ticked off when its scan is through, and the walk ends once
 * all are. Problems are raised through Fail or DataEnded, and the box may then be partly filled.
 */
#include "jpeg/dc_preview.h"

#include "jpeg/arith_dc.h"
#include "jpeg/dc_mcu.h"
#include "jpeg/dc_split.h"
#include "jpeg/jpeg_failures.h"

#include <optional>

#include <string>

namespace velmora::photo::jpeg {

namespace {

constexpr int kDac = 0xCC, kSos = 0xDA, kDht = 0xC4, kDqt = 0xDB, kDri = 0xDD, kEoi = 0xD9, kSoi = 0xD8;

// C0 to CF are frame headers except C4 (Huffman tables), C8 (reserved) and CC (arithmetic
// conditioning).
bool isFrameMarker(int marker)
{
    return marker >= 0xC0 && marker <= 0xCF && marker != kDht && marker != 0xC8 && marker != 0xCC;
}

// Holds the file, frame, box and stream by reference, so they must outlive the walk.
class DcWalk {
public:
    DcWalk(const SourceFile &file, qint64 offset, const JpegFrame &frame, const JpegTables &tables, JpegDcBox &box,
           BoxStream &out)
        : m_file(file), m_bytes(file, offset), m_frame(frame), m_tables(tables), m_box(box), m_out(out)
    {
    }
    void run();

private:
    int scan();
    int betweenScans(int marker);
    std::vector<std::uint8_t> segment();
    void checkFirstDc(const JpegScan &scan) const;
    int decodeDc(const JpegScan &scan);
    void decodeBlocks(JpegBits &bits, JpegArithDc *arith, const JpegScan &scan,
                      std::array<std::int64_t, 4> &predictions, std::uint32_t column, std::uint32_t row);
    std::int64_t nextDc(JpegBits &bits, JpegArithDc *arith, const JpegScan &scan, std::size_t i, std::int64_t &prediction);
    bool complete() const;

    const SourceFile &m_file;
    ByteReader m_bytes;
    const JpegFrame &m_frame;
    // A copy, because segments between scans redefine tables and decodeDc() prepares AC tables in
    // place, while the caller's set is const.
    JpegTables m_tables;
    JpegDcBox &m_box;
    BoxStream &m_out;
    // By component index in the frame, not by slot in a scan.
    std::array<bool, 4> m_done{};
};

void DcWalk::run()
{
    int marker = FindMarker(m_bytes).code;
    if (marker != kSos)
        Fail(kNoScan);
    // Completeness is tested before the marker is looked at, so whatever follows the last needed
    // scan, even the end of the data, doesn't matter.
    while (!complete()) {
        marker = marker == kSos ? scan() : betweenScans(marker);
        m_out.advance(m_bytes.position(), m_bytes.end());
    }
}

// A scan whose SOS marker was just read: a first DC scan is decoded, any other passed over.
// Gives the marker after it.
int DcWalk::scan()
{
    const JpegScan header = ScanHeader(m_frame, segment());
    // AC scans and refinements aren't checked against the tables, since none of their codes are
    // decoded.
    if (!header.firstDc())
        return SkipScanData(m_bytes, m_tables.restartInterval);
    checkFirstDc(header);
    return decodeDc(header);
}

// A marker between scans: the tables it defines are taken in, the rest passed over or refused.
// Gives the marker after it.
int DcWalk::betweenScans(int marker)
{
    if (marker < 0)
        DataEnded(marker);
    switch (marker) {
    // This case and the next have no break: they rely on Fail not returning.
    case kEoi: Fail(kScansIncomplete);
    case kSoi: Fail(kTwoSoi);
    case kDht: DefineHuffman(m_tables, segment()); break;
    case kDqt: DefineQuant(m_tables, segment()); break;
    case kDri: DefineRestartInterval(m_tables, segment()); break;
    case kDac: DefineArithConditioning(m_tables, segment()); break;
    default:
        if (isFrameMarker(marker))
            Fail(kTwoSof);
        // A restart marker has no length field, so reading a segment here would swallow the bytes
        // after it.
        if (!IsRestart(marker)) // APPn, COM, DNL and the like: passed over
            segment();
    }
    return FindMarker(m_bytes).code; // stray bytes before it are passed over, as libjpeg does
}

std::vector<std::uint8_t> DcWalk::segment()
{
    const int high = m_bytes.get();
    const int low = m_bytes.get();
    if (low < 0)
        DataEnded(low);
    // The length counts its own two bytes: 00 43 is 67, so 65 bytes follow. Below 2 the
    // subtraction would go negative and ask for a huge buffer.
    const int length = high << 8 | low;
    if (length < 2)
        Fail(kBadLength);
    std::vector<std::uint8_t> bytes(std::size_t(length - 2));
    for (std::uint8_t &byte : bytes) {
        const int value = m_bytes.get();
        if (value < 0)
            DataEnded(value);
        byte = std::uint8_t(value);
    }
    return bytes;
}

// Runs before any block is decoded, because the decoding code indexes the tables with these
// numbers without testing them again.
void DcWalk::checkFirstDc(const JpegScan &scan) const
{
    int blocks = 0;
    for (int i = 0; i < scan.count; ++i) {
        const std::size_t c = scan.components[std::size_t(i)];
        const int table = scan.dcTable[std::size_t(i)];
        if (m_frame.arithmetic && table > 3)
            Fail(kNoArithTable, {Hex(table)});
        if (!m_frame.arithmetic && (table > 3 || !m_tables.dc[std::size_t(table)].defined()))
            Fail(kNoHuffmanTable, {Hex(table)});
        // Only a sequential scan carries AC codes behind each DC value; a progressive first DC
        // scan needs no AC table.
        const int ac = scan.acTable[std::size_t(i)];
        if (m_frame.sequential && (ac > 3 || !m_tables.ac[std::size_t(ac)].defined()))
            Fail(kNoHuffmanTable, {Hex(ac)});
        // libjpeg takes any table number in the frame and checks it only when a scan starts.
        const int quant = m_frame.components[c].quantTable;
        if (quant < 0 || quant > 3 || m_tables.quantDc[std::size_t(quant)] < 0)
            Fail(kNoQuantTable, {Hex(quant)});
        // A second first DC scan of a component would add its blocks to the box twice.
        if (m_done[c])
            Fail(kInconsistent, {std::to_string(c)});
        blocks += m_frame.components[c].h * m_frame.components[c].v;
    }
    // The limit of 10 blocks applies to interleaved MCUs: 4:2:0 has 4 + 1 + 1 = 6. A scan of one
    // component has one block an MCU whatever its factors.
    if (scan.count > 1 && blocks > 10)
        Fail(kSamplingTooLarge);
}

bool DcWalk::complete() const
{
    for (std::size_t c = 0; c < m_frame.components.size(); ++c) {
        if (!m_done[c])
            return false;
    }
    return true;
}

// One MCU: every block of every component of the scan; (column, row) counts MCUs.
void DcWalk::decodeBlocks(JpegBits &bits, JpegArithDc *arith, const JpegScan &scan,
                          std::array<std::int64_t, 4> &predictions, std::uint32_t column, std::uint32_t row)
{
    for (std::size_t i = 0; i < std::size_t(scan.count); ++i) {
        const std::size_t c = scan.components[i];
        const JpegComponent &component = m_frame.components[c];
        // Alone in a scan, a component is coded block by block in its own grid, so column and row
        // are already block positions.
        const auto h = std::uint32_t(scan.count == 1 ? 1 : component.h);
        const auto v = std::uint32_t(scan.count == 1 ? 1 : component.v);
        const std::int64_t step = m_tables.quantDc[std::size_t(component.quantTable)];
        for (std::uint32_t y = 0; y < v; ++y) {
            for (std::uint32_t x = 0; x < h; ++x) {
                const std::int64_t dc = nextDc(bits, arith, scan, i, predictions[i]);
                // The scan leaves out the low `al` bits of each value. They are restored by
                // multiplying, which also works for negative values: -5 with al = 1 is -10, and
                // with a step of 16 the block's mean is 108.
                m_box.add(c, column * h + x, row * v + y, BlockMean(dc * (std::int64_t(1) << scan.al), step));
            }
        }
    }
}

// The DC value of the next block of the scan's component `i`, its prediction updated.
std::int64_t DcWalk::nextDc(JpegBits &bits, JpegArithDc *arith, const JpegScan &scan, std::size_t i,
                            std::int64_t &prediction)
{
    const auto table = std::size_t(scan.dcTable[i]);
    if (arith) { // libjpeg keeps the arithmetic prediction in 16 bits
        // The masked sum is read back as signed: 0 with a difference of -3 is kept as 0xFFFD and
        // returned as -3.
        prediction = (prediction + arith->difference(i, table, m_tables.dcLower[table], m_tables.dcUpper[table])) & 0xFFFF;
        return std::int16_t(prediction);
    }
    const int size = bits.decode(m_tables.dc[table]);
    // A negative size means no valid code was found, and sizes above 15 are refused.
    if (size < 0 || size > 15)
        Fail(kBadCode);
    prediction += bits.difference(size);
    // Must follow the DC bits at once, as the block's AC codes lie between them and the next
    // block's DC code.
    if (m_frame.sequential && !bits.skipAc(m_tables.ac[std::size_t(scan.acTable[i])]))
        Fail(kBadCode);
    return prediction;
}

// A sequential Huffman scan holding every component goes to WalkBaselineScan; others are decoded
// here MCU by MCU. Either way checkFirstDc() must have passed first.
int DcWalk::decodeDc(const JpegScan &scan)
{
    if (m_frame.sequential && !m_frame.arithmetic) {
        for (int i = 0; i < scan.count; ++i)
            m_tables.ac[std::size_t(scan.acTable[std::size_t(i)])].prepareSkip();
    }
    if (m_frame.sequential && !m_frame.arithmetic && scan.count == int(m_frame.components.size())) {
        WalkBaselineScan(m_bytes, m_file, m_frame, m_tables, scan, m_box, m_out);
        m_done.fill(true);
        // The returned code is never acted on, because complete() is now true.
        return kEoi; // every component is in: what follows is not read
    }
    // Both decoders draw on m_bytes, but only one decodes in a given scan: `bits` for Huffman,
    // `coder` for arithmetic.
    JpegBits bits(m_bytes);
    std::optional<JpegArithDc> coder;
    if (m_frame.arithmetic)
        coder.emplace(m_bytes).reset();
    JpegArithDc *arith = coder ? &*coder : nullptr;
    std::array<std::int64_t, 4> predictions{};
    const auto [columns, rows] = McuGrid(m_frame, scan);
    const unsigned interval = m_tables.restartInterval;
    unsigned left = interval;
    int next = 0; // the restart marker due next
    for (std::uint32_t row = 0; row < rows; ++row) {
        for (std::uint32_t column = 0; column < columns; ++column) {
            // Tested before an MCU, so no restart marker is expected after the last one. With an
            // interval of 4, MCUs 0 to 3 count `left` down to 0 and MCU 4 asks for the marker.
            if (interval != 0 && left-- == 0) {
                CheckRestart(arith ? arith->endOfData() : bits.endOfData(), next);
                // Restart markers run from RST0 to RST7 and then start again at RST0.
                next = (next + 1) & 7;
                // Coding starts afresh after a restart marker, so predictions carried across it
                // would shift every later block.
                predictions = {};
                if (arith)
                    arith->reset();
                // One less than the interval, because the MCU about to be decoded already counts.
                left = interval - 1;
            }
            decodeBlocks(bits, arith, scan, predictions, column, row);
            // Huffman data that runs out early is a failure. The arithmetic coder is left out of
            // this test because it may go on with zeros past a marker.
            if (!arith && bits.overran())
                DataEnded(bits.marker());
        }
    }
    for (int i = 0; i < scan.count; ++i)
        m_done[scan.components[std::size_t(i)]] = true;
    return (arith ? arith->endOfData() : bits.endOfData()).code;
}

} // namespace

bool DcImageCovers(QSize stored, QSize fit, int times)
{
    // A width of 1001 gives 126 DC pixels, enough for a fit of 63 at `times` 2 but not for 64. The
    // 64-bit product can't overflow.
    return (std::int64_t(stored.width()) + 7) / 8 >= std::int64_t(times) * fit.width()
           && (std::int64_t(stored.height()) + 7) / 8 >= std::int64_t(times) * fit.height();
}

void ProgressiveDcPreview(const SourceFile &file, qint64 sosOffset, const JpegFrame &frame,
                          const JpegTables &tables, JpegDcBox &box, BoxStream &out)
{
    // The walk lives only for this call; what remains of it is in `box`, which must have been
    // built for the same frame.
    DcWalk(file, sosOffset, frame, tables, box, out).run();
}

} // namespace velmora::photo::jpeg
