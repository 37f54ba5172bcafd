/*
 * Decodes arithmetic-coded DC differences one binary decision at a time. Decoding starts with
 * reset(); difference() then makes a chain of decisions, each of which first refills the interval
 * and then adapts one statistics byte. C, A and the shift count carry over from one decision to
 * the next, so none may be skipped or repeated. endOfData() hands over the marker that ended the
 * data, and reset() must run before more is decoded.
 */
#include "jpeg/arith_dc.h"

#include "jpeg/jpeg_failures.h"

#include <cstdio>

#include <jpeglib.h>
#include <jpegint.h> // jpeg_aritab: the coder's probability estimates

namespace velmora::photo::jpeg {

void JpegArithDc::reset()
{
    for (auto &stats : m_stats)
        stats.fill(0);
    m_context.fill(0);
    m_c = m_a = 0;
    m_ct = -16;
}

// The next byte of data into C: FF 00 is FF, a marker gives zeros from then on.
void JpegArithDc::renormalise()
{
    while (m_a < 0x8000) {
        if (--m_ct < 0) {
            int data = 0;
            if (m_marker == 0) {
                data = m_bytes.get();
                if (data == 0xFF) {
                    data = AfterFill(m_bytes);
                    if (data != 0)
                        m_marker = data, data = 0;
                    else
                        data = 0xFF;
                }
                if (data < 0 || m_marker < 0)
                    Fail(kFileEnds);
            }
            m_c = (m_c << 8) | data;
            // From -16 the count reaches -8 after the first byte and 0 after the second; A is then
            // doubled below to 0x10000, the full interval.
            if ((m_ct += 8) < 0 && ++m_ct == 0)
                m_a = 0x8000; // the two first bytes are in
        }
        m_a <<= 1;
    }
}

int JpegArithDc::decision(std::uint8_t &state)
{
    renormalise();
    const int sv = state;
    std::int64_t qe = jpeg_aritab[sv & 0x7F];
    // The low byte is the next state after the less likely symbol, and its top bit flips the
    // likelier symbol's value through the XOR below.
    const auto nl = std::uint8_t(qe & 0xFF);
    const auto nm = std::uint8_t((qe >> 8) & 0xFF);
    qe >>= 16;
    std::int64_t temp = m_a - qe;
    m_a = temp;
    temp <<= m_ct;
    int symbol = sv >> 7;
    if (m_c >= temp) {
        m_c -= temp;
        // If the likelier symbol's part has become the smaller one, the two symbols swap parts.
        const bool mps = m_a < qe;
        m_a = qe;
        state = std::uint8_t((sv & 0x80) ^ (mps ? nm : nl));
        if (!mps)
            symbol ^= 1;
    } else if (m_a < 0x8000) {
        const bool lps = m_a < qe;
        state = std::uint8_t((sv & 0x80) ^ (lps ? nl : nm));
        if (lps)
            symbol ^= 1;
    }
    return symbol;
}

std::int32_t JpegArithDc::difference(std::size_t slot, std::size_t table, int lower, int upper)
{
    std::uint8_t *stats = m_stats[table].data();
    std::uint8_t *st = stats + m_context[slot];
    if (decision(*st) == 0) {
        m_context[slot] = 0;
        return 0;
    }
    const int sign = decision(st[1]);
    st += 2 + sign;
    int m = decision(*st);
    if (m != 0) {
        st = stats + 20;
        while (decision(*st)) {
            if ((m <<= 1) == 0x8000)
                Fail(kBadArithCode);
            ++st;
        }
    }
    // The context for the next difference: 0 for a small one, 4 or 8 for a middling one, 12 or 16
    // for a large one, by sign.
    if (m < (1 << lower) >> 1)
        m_context[slot] = 0;
    else if (m > (1 << upper) >> 1)
        m_context[slot] = 12 + sign * 4;
    else
        m_context[slot] = 4 + sign * 4;
    std::int32_t v = m;
    st += 14;
    // m is the top bit of the magnitude less 1: m = 4 reads two more bits, giving 4 to 7, so 5 to
    // 8 once 1 is added.
    while (m >>= 1)
        if (decision(*st))
            v |= m;
    v += 1;
    return sign ? -v : v;
}

Marker JpegArithDc::endOfData()
{
    Marker marker{m_marker, 0};
    if (m_marker == 0)
        marker = FindMarker(m_bytes);
    m_marker = 0;
    return marker;
}

} // namespace velmora::photo::jpeg
