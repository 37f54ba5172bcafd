/*
 * Builds a 1/8-scale picture of a progressive JPEG by walking the file from an SOS marker and
 * decoding just the first DC scans. DcWalk::run goes from marker to marker: table segments update
 * the walker's own tables, AC and refinement scans are skipped, and a first DC scan passes through
 * scanHeader, checkFirstDc and decodeDc in that order. decodeDc hands one value per block to m_box
 * and marks its components in m_done. Once each frame component is marked, the picture is returned
 * and the walk stops. Damage ends it with EInvalidGraphic.
 */
#include "jpeg_dc_preview.h"

#include "photo_loading.h"

#include <string>

namespace velmora::detail {

namespace {

constexpr int kSos = 0xDA, kDht = 0xC4, kDqt = 0xDB, kDri = 0xDD, kEoi = 0xD9, kSoi = 0xD8;

[[noreturn]] void fail(const std::string &message) { throw EInvalidGraphic(message); }

// A negative marker means the bytes ran out; any other value is a marker met where more data was
// due.
[[noreturn]] void endedEarly(int marker)
{
    fail(marker < 0 ? "Premature end of JPEG file" : "Corrupt JPEG data: premature end of data segment");
}

std::string hex(int value)
{
    static const char digits[] = "0123456789abcdef";
    return std::string("0x") + digits[(value >> 4) & 15] + digits[value & 15];
}

struct Scan {
    int count = 0;
    std::array<std::size_t, 4> components{}; // indices into the frame
    std::array<int, 4> dcTable{};
    int ss = 0, se = 0, ah = 0, al = 0;
    bool firstDc() const { return ss == 0 && ah == 0; }
};

class DcWalk {
public:
    DcWalk(const SourceFile &file, qint64 offset, const JpegFrame &frame, const JpegTables &tables, QSize fit)
        : m_bytes(file, offset), m_frame(frame), m_tables(tables), m_box(frame, fit)
    {
    }
    QImage run();

private:
    std::vector<std::uint8_t> segment();
    void defineHuffman(const std::vector<std::uint8_t> &bytes);
    void defineQuant(const std::vector<std::uint8_t> &bytes);
    Scan scanHeader(const std::vector<std::uint8_t> &bytes) const;
    void checkFirstDc(const Scan &scan) const;
    int decodeDc(const Scan &scan);
    void decodeBlocks(JpegBits &bits, const Scan &scan, std::array<std::int64_t, 4> &predictions,
                      std::uint32_t column, std::uint32_t row);
    bool complete() const;

    JpegBytes m_bytes;
    // Held by reference, so the caller's frame must outlive the walker. The tables are a copy,
    // because DHT, DQT and DRI segments between scans overwrite them.
    const JpegFrame &m_frame;
    JpegTables m_tables;
    JpegDcBox m_box;
    std::array<bool, 4> m_done{};
};

QImage DcWalk::run()
{
    int marker = m_bytes.nextMarker(false);
    if (marker != kSos)
        fail("Corrupt JPEG data: no scan where libjpeg found one");
    for (;;) {
        if (marker == kSos) {
            const Scan scan = scanHeader(segment());
            if (!scan.firstDc()) {
                marker = m_bytes.nextMarker(true);
                continue;
            }
            checkFirstDc(scan);
            // decodeDc returns the marker that ended its data, so the loop goes round with it;
            // calling nextMarker here as well would lose that marker.
            marker = decodeDc(scan);
            if (complete())
                return m_box.picture();
            continue;
        }
        if (marker < 0)
            endedEarly(marker);
        if (marker == kEoi)
            fail("Progressive JPEG ends before its first scans are complete");
        if (marker == kSoi)
            fail("Invalid JPEG file structure: two SOI markers");
        if (marker == kDht)
            defineHuffman(segment());
        else if (marker == kDqt)
            defineQuant(segment());
        else if (marker == kDri) {
            const std::vector<std::uint8_t> bytes = segment();
            if (bytes.size() != 2)
                fail("Bogus marker length");
            // High byte first, counted in MCUs; 0 turns restarts off. decodeDc reads it once at
            // its start, so a change applies from the next scan.
            m_tables.restartInterval = unsigned(bytes[0] << 8 | bytes[1]);
        } else if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)
            fail("Invalid JPEG file structure: two SOF markers");
        else if (marker < 0xD0 || marker > 0xD7) // APPn, COM, DNL and the like: passed over
            segment();
        marker = m_bytes.nextMarker(false);
    }
}

std::vector<std::uint8_t> DcWalk::segment()
{
    const int high = m_bytes.next();
    const int low = m_bytes.next();
    if (low < 0)
        endedEarly(low);
    // The length includes its own two bytes: 0x00 0x43 is 67, which leaves 65 payload bytes. A
    // length of 2 gives an empty vector.
    const int length = high << 8 | low;
    if (length < 2)
        fail("Bogus marker length");
    std::vector<std::uint8_t> bytes(std::size_t(length - 2));
    for (std::uint8_t &byte : bytes) {
        const int value = m_bytes.next();
        if (value < 0)
            endedEarly(value);
        byte = std::uint8_t(value);
    }
    return bytes;
}

void DcWalk::defineHuffman(const std::vector<std::uint8_t> &bytes)
{
    std::size_t at = 0;
    // One segment may hold several tables back to back. Each has a byte of kind and index, 16
    // counts of codes per length, then the symbols: counts adding up to 12 make 29 bytes.
    while (at < bytes.size()) {
        if (bytes.size() - at < 17)
            fail("Bogus marker length");
        const int kind = bytes[at] >> 4, index = bytes[at] & 15;
        const std::uint8_t *counts = &bytes[at + 1];
        std::size_t symbols = 0;
        for (int i = 0; i < 16; ++i)
            symbols += counts[i];
        if (symbols > 256 || bytes.size() - at - 17 < symbols)
            fail("Bogus Huffman table definition");
        if (index > 3)
            fail("Bogus DHT index " + std::to_string(index));
        // AC tables (kind other than 0) are measured and stepped over but not kept, as no AC
        // coefficient is decoded.
        if (kind == 0 && !m_tables.dc[std::size_t(index)].define(counts, &bytes[at + 17], symbols))
            fail("Bogus Huffman table definition");
        at += 17 + symbols;
    }
}

void DcWalk::defineQuant(const std::vector<std::uint8_t> &bytes)
{
    std::size_t at = 0;
    while (at < bytes.size()) {
        const int precision = bytes[at] >> 4, index = bytes[at] & 15;
        const std::size_t size = 1 + (precision ? 128 : 64);
        if (index > 3)
            fail("Bogus DQT index " + std::to_string(index));
        if (bytes.size() - at < size)
            fail("Bogus marker length");
        // The first value of a table is the DC step, the only one decodeBlocks multiplies by; the
        // other 63 are skipped. 16-bit values come high byte first.
        m_tables.quantDc[std::size_t(index)] = precision ? bytes[at + 1] << 8 | bytes[at + 2] : bytes[at + 1];
        at += size;
    }
}

Scan DcWalk::scanHeader(const std::vector<std::uint8_t> &bytes) const
{
    Scan scan;
    // The payload is the count, two bytes per component and three parameter bytes: 3 components
    // need exactly 10 bytes, with the parameters from index 7. An empty payload counts as 0
    // components and fails.
    scan.count = bytes.empty() ? 0 : bytes[0];
    if (scan.count < 1 || scan.count > 4 || bytes.size() != std::size_t(4 + 2 * scan.count))
        fail("Bogus marker length");
    for (int i = 0; i < scan.count; ++i) {
        const int id = bytes[std::size_t(1 + 2 * i)];
        std::size_t c = 0;
        while (c < m_frame.components.size() && m_frame.components[c].id != id)
            ++c;
        if (c == m_frame.components.size())
            fail("Invalid component ID " + std::to_string(id) + " in SOS");
        scan.components[std::size_t(i)] = c;
        scan.dcTable[std::size_t(i)] = bytes[std::size_t(2 + 2 * i)] >> 4;
    }
    const std::size_t tail = std::size_t(1 + 2 * scan.count);
    scan.ss = bytes[tail];
    scan.se = bytes[tail + 1];
    scan.ah = bytes[tail + 2] >> 4;
    scan.al = bytes[tail + 2] & 15;
    const bool dc = scan.ss == 0 && scan.se == 0;
    const bool ac = scan.ss > 0 && scan.se >= scan.ss && scan.se <= 63 && scan.count == 1;
    if ((!dc && !ac) || scan.ah > 13 || scan.al > 13)
        fail("Invalid progressive parameters Ss=" + std::to_string(scan.ss) + " Se=" + std::to_string(scan.se)
             + " Ah=" + std::to_string(scan.ah) + " Al=" + std::to_string(scan.al));
    return scan;
}

// Has to pass before decodeDc, since decodeBlocks indexes the tables without checks of its own.
// Tables may arrive between scans, so each first DC scan is checked anew.
void DcWalk::checkFirstDc(const Scan &scan) const
{
    int blocks = 0;
    for (int i = 0; i < scan.count; ++i) {
        const std::size_t c = scan.components[std::size_t(i)];
        const int table = scan.dcTable[std::size_t(i)];
        if (table > 3 || !m_tables.dc[std::size_t(table)].defined())
            fail("Huffman table " + hex(table) + " was not defined");
        // libjpeg takes any table number in the frame and checks it only when a scan starts.
        const int quant = m_frame.components[c].quantTable;
        if (quant < 0 || quant > 3 || m_tables.quantDc[std::size_t(quant)] < 0)
            fail("Quantization table " + hex(quant) + " was not defined");
        // A second first pass would add the component's blocks to m_box again.
        if (m_done[c])
            fail("Inconsistent progression sequence for component " + std::to_string(c) + " coefficient 0");
        blocks += m_frame.components[c].h * m_frame.components[c].v;
    }
    // Luma at 2 x 2 with two chroma components at 1 x 1 makes 6 blocks per MCU. A lone component
    // is exempt: its MCU is one block whatever its factors.
    if (scan.count > 1 && blocks > 10)
        fail("Sampling factors too large for interleaved scan");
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
void DcWalk::decodeBlocks(JpegBits &bits, const Scan &scan, std::array<std::int64_t, 4> &predictions,
                          std::uint32_t column, std::uint32_t row)
{
    for (std::size_t i = 0; i < std::size_t(scan.count); ++i) {
        const std::size_t c = scan.components[i];
        const JpegComponent &component = m_frame.components[c];
        const auto h = std::uint32_t(scan.count == 1 ? 1 : component.h);
        const auto v = std::uint32_t(scan.count == 1 ? 1 : component.v);
        const JpegHuffman &table = m_tables.dc[std::size_t(scan.dcTable[i])];
        const std::int64_t step = m_tables.quantDc[std::size_t(component.quantTable)];
        for (std::uint32_t y = 0; y < v; ++y) {
            for (std::uint32_t x = 0; x < h; ++x) {
                const int size = bits.decode(table);
                if (size < 0 || size > 15)
                    fail("Corrupt JPEG data: bad Huffman code");
                // The stream holds differences from the component's previous block, so blocks must
                // be decoded in stream order, even those of no further use.
                predictions[i] += bits.difference(size);
                // The 1 x 1 inverse DCT: the block's mean, rounded as libjpeg rounds it.
                const std::int64_t mean = ((predictions[i] * (std::int64_t(1) << scan.al) * step + 4) >> 3) + 128;
                // With h = 2, MCU column 3 covers block columns 6 and 7.
                m_box.add(c, column * h + x, row * v + y, int(std::clamp<std::int64_t>(mean, 0, 255)));
            }
        }
    }
}

int DcWalk::decodeDc(const Scan &scan)
{
    JpegBits bits(m_bytes);
    std::array<std::int64_t, 4> predictions{};
    const bool single = scan.count == 1;
    // Interleaved scans are padded to whole MCUs: width 1000 with maxH 2 gives 1015 / 16 = 63
    // columns. A lone component codes just its own blocks, so the MCU count would misread it.
    const std::uint32_t columns = single ? m_frame.blockColumns(scan.components[0])
                                         : std::uint32_t((std::int64_t(m_frame.size.width()) + 8 * m_frame.maxH() - 1) / (8 * m_frame.maxH()));
    const std::uint32_t rows = single ? m_frame.blockRows(scan.components[0])
                                      : std::uint32_t((std::int64_t(m_frame.size.height()) + 8 * m_frame.maxV() - 1) / (8 * m_frame.maxV()));
    const unsigned interval = m_tables.restartInterval;
    unsigned left = interval;
    for (std::uint32_t row = 0; row < rows; ++row) {
        for (std::uint32_t column = 0; column < columns; ++column) {
            // With an interval of 4, MCUs 0 to 3 bring left down to 0, and MCU 4 needs a restart
            // marker first. left then becomes 3, because MCU 4 already belongs to the new
            // interval.
            if (interval != 0 && left-- == 0) {
                const int marker = bits.endOfData();
                if (marker < 0xD0 || marker > 0xD7)
                    endedEarly(marker);
                // Differences count from 0 again after a restart marker.
                predictions = {};
                left = interval - 1;
            }
            decodeBlocks(bits, scan, predictions, column, row);
            // decodeBlocks does not report running past the data, so it is tested after each MCU.
            if (bits.overran())
                endedEarly(bits.marker());
        }
    }
    for (int i = 0; i < scan.count; ++i)
        m_done[scan.components[std::size_t(i)]] = true;
    return bits.endOfData();
}

} // namespace

// The 1/8-scale image has a pixel for each started block: 4001 pixels give 501. The sum is 64-bit
// so that adding 7 cannot overflow.
bool DcImageCovers(QSize stored, QSize fit)
{
    return (std::int64_t(stored.width()) + 7) / 8 >= fit.width() && (std::int64_t(stored.height()) + 7) / 8 >= fit.height();
}

QImage ProgressiveDcPreview(const SourceFile &file, qint64 sosOffset, const JpegFrame &frame,
                            const JpegTables &tables, QSize fit)
{
    return DcWalk(file, sosOffset, frame, tables, fit).run();
}

} // namespace velmora::detail
