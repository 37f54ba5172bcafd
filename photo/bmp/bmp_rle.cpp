#include "bmp/bmp_failures.h"
#include "bmp/bmp_pixels.h"
#include "core/byte_reader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace velmora::photo::bmp {

namespace {

// The row being decoded, in colour: runs go straight into it, and a row no code touched (a
// delta's, or one after the end of the bitmap) is handed over as a ready row of palette entry 0.
class RowAssembler {
public:
    RowAssembler(const Header &header, BoxSampler &sampler)
        : m_header(header), m_sampler(sampler), m_rgb(size_t(header.width) * 3 + 1), m_blank(m_rgb.size())
    {
        for (size_t i = 0; i < m_colours.size(); ++i)
            std::memcpy(m_colours[i].data(), header.palette[i].data(), 3);
        for (size_t i = 0; i < size_t(header.width); ++i)
            std::memcpy(&m_blank[3 * i], m_colours[0].data(), 4);
        m_rgb = m_blank;
        m_wanted = m_sampler.wantsRow(m_header.storedRow(0));
    }

    bool done() const { return m_fileRow >= m_header.height; }
    std::int64_t x = 0;

    // `count` pixels of the colours `first` and `second` in turn (the same for RLE8 runs).
    void put(std::int64_t count, std::uint8_t first, std::uint8_t second)
    {
        if (m_wanted && x < m_header.width) {
            const auto end = size_t(std::min(m_header.width, x + count));
            const std::uint8_t *colours[2] = {m_colours[first].data(), m_colours[second].data()};
            for (size_t at = size_t(x), turn = 0; at < end; ++at, turn ^= 1)
                std::memcpy(&m_rgb[3 * at], colours[turn], 4); // the 4th byte is the next pixel's
            m_touched = true;
        }
        x += count;
    }

    void endRow()
    {
        if (done())
            return;
        if (m_wanted) {
            m_sampler.addRow(m_header.storedRow(m_fileRow), m_touched ? m_rgb.data() : m_blank.data());
            if (m_touched)
                std::copy(m_blank.begin(), m_blank.end(), m_rgb.begin());
            m_touched = false;
        }
        ++m_fileRow;
        x = 0;
        m_wanted = !done() && m_sampler.wantsRow(m_header.storedRow(m_fileRow));
    }

private:
    const Header &m_header;
    BoxSampler &m_sampler;
    std::array<std::array<std::uint8_t, 4>, 256> m_colours{}; // RGB and a spare byte
    std::vector<std::uint8_t> m_rgb;   // a byte to spare after the last pixel
    std::vector<std::uint8_t> m_blank; // every pixel palette entry 0
    std::int64_t m_fileRow = 0;
    bool m_wanted = false;
    bool m_touched = false;
};

// Absolute mode: `count` literal pixels, then padding to a 16-bit boundary.
void readLiterals(ByteReader &data, RowAssembler &row, std::int64_t count, bool nibbles)
{
    const std::int64_t bytes = nibbles ? (count + 1) / 2 : count;
    for (std::int64_t i = 0; i < bytes; ++i) {
        const std::uint8_t byte = data.u8();
        if (nibbles)
            row.put(std::min<std::int64_t>(2, count - 2 * i), byte >> 4, byte & 0x0F);
        else
            row.put(1, byte, byte);
    }
    if (bytes % 2)
        data.u8();
}

// An escape (a first byte of 0): end of line, end of bitmap, delta or literals. False at the end.
bool escape(ByteReader &data, RowAssembler &row, std::uint8_t code, bool nibbles)
{
    if (code == 0) {
        row.endRow();
    } else if (code == 1) {
        return false;
    } else if (code == 2) {
        const std::int64_t right = data.u8();
        const std::int64_t down = data.u8();
        const std::int64_t column = row.x + right;
        for (std::int64_t i = 0; i < down && !row.done(); ++i)
            row.endRow();
        row.x = column;
    } else {
        readLiterals(data, row, code, nibbles);
    }
    return true;
}

} // namespace

void ReadRunLengths(const SourceFile &file, const Header &header, BoxSampler &sampler, BoxStream &out)
{
    const bool nibbles = header.compression == kRle4;
    ByteReader data(file, header.dataOffset, -1, kCutShort);
    RowAssembler row(header, sampler);
    bool going = true;
    while (going && !row.done()) {
        if (data.atEnd())
            Fail(kCutShort);
        out.advance(data.position(), file.size());
        const std::uint8_t count = data.u8();
        const std::uint8_t value = data.u8();
        if (count > 0)
            row.put(count, nibbles ? value >> 4 : value, nibbles ? value & 0x0F : value);
        else
            going = escape(data, row, value, nibbles);
    }
    // The end of the bitmap leaves the rows not reached at palette entry 0.
    while (!row.done())
        row.endRow();
}

} // namespace velmora::photo::bmp
