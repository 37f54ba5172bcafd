#include "gif/gif_lzw.h"

#include "gif/gif_failures.h"

#include <algorithm>

namespace velmora::photo::gif {

LzwDecoder::LzwDecoder(SubBlocks data, int minCodeSize, std::size_t width)
    : m_data(data), m_minCodeSize(minCodeSize), m_clear(1 << minCodeSize), m_rowWidth(width), m_rows(2 * width)
{
    for (int root = 0; root < m_clear; ++root) {
        m_suffix[size_t(root)] = m_first[size_t(root)] = std::uint16_t(root);
        m_length[size_t(root)] = 1;
    }
    reset();
}

void LzwDecoder::reset()
{
    m_width = m_minCodeSize + 1;
    m_next = m_clear + 2;
    m_previous = -1;
}

// The next code, or -1 when the sub-blocks end first.
int LzwDecoder::nextCode()
{
    while (m_held < m_width) {
        const int byte = m_data.next();
        if (byte < 0)
            return -1;
        m_bits |= std::uint32_t(byte) << m_held;
        m_held += 8;
    }
    const int code = int(m_bits & ((1u << m_width) - 1));
    m_bits >>= m_width;
    m_held -= m_width;
    return code;
}

void LzwDecoder::write(int code, std::uint16_t *out) const
{
    for (int at = m_length[size_t(code)] - 1; at >= 0; --at) {
        out[at] = m_suffix[size_t(code)];
        code = m_prefix[size_t(code)];
    }
}

// The string of `code`, last written `from` positions back or in the row before, copied
// forward: a string made from the one just written overlaps its source by its last pixel,
// which a forward copy has written by the time it is read.
void LzwDecoder::copy(const std::uint16_t *from, std::size_t length, std::uint16_t *out)
{
    if (from + length <= out || from >= out + length)
        std::copy_n(from, length, out);
    else
        for (std::size_t i = 0; i < length; ++i)
            out[i] = from[i];
}

const std::uint16_t *LzwDecoder::nextRow()
{
    ++m_row;
    std::uint16_t *const start = &m_rows[(m_row & 1) * m_rowWidth];
    const std::size_t pending = std::min<std::size_t>(m_rowWidth, std::size_t(m_pendingEnd - m_pendingAt));
    std::uint16_t *out = std::copy_n(m_pending.begin() + m_pendingAt, pending, start);
    m_pendingAt += int(pending);
    while (out < start + m_rowWidth) {
        const int code = nextCode();
        if (code < 0 || code == m_clear + 1) // the data or its end code, before the last pixel
            Fail(kDataEnds);
        if (code == m_clear) {
            reset();
            continue;
        }
        // A root needs no table; any other code is one already made, or the one made now
        // (the previous string and its own first pixel).
        if (m_previous < 0 ? code > m_clear : code > m_next || (code == m_next && m_next == kCodes))
            Fail(kBadCode);
        if (m_previous >= 0 && m_next < kCodes)
            grow(code);
        m_previous = code;
        out = put(code, start, out);
    }
    return start;
}

// The string of `code` at `out` in the row that begins at `start`; what the row has no room for
// is kept for the next. Where the string ends.
std::uint16_t *LzwDecoder::put(int code, std::uint16_t *start, std::uint16_t *out)
{
    const std::size_t length = m_length[size_t(code)];
    const std::size_t room = m_rowWidth - std::size_t(out - start);
    const std::uint16_t *before = &m_rows[((m_row - 1) & 1) * m_rowWidth];
    const std::uint16_t *from = m_stamp[size_t(code)] == m_row       ? start + m_at[size_t(code)]
                                : m_stamp[size_t(code)] == m_row - 1 ? before + m_at[size_t(code)]
                                                                     : nullptr;
    if (length <= room) {
        if (from)
            copy(from, length, out);
        else
            write(code, out);
        m_stamp[size_t(code)] = m_row;
        m_at[size_t(code)] = std::uint32_t(out - start);
        return out + length;
    }
    // All but the last pixel are written already wherever the string was; the last is its suffix.
    if (from) {
        std::copy_n(from, length - 1, m_pending.begin());
        m_pending[length - 1] = m_suffix[size_t(code)];
    } else {
        write(code, m_pending.data());
    }
    m_pendingAt = int(room);
    m_pendingEnd = int(length);
    return std::copy_n(m_pending.begin(), room, out);
}

// The code after the previous string: that string and the first pixel of `code`'s.
void LzwDecoder::grow(int code)
{
    const auto made = size_t(m_next++);
    m_prefix[made] = std::uint16_t(m_previous);
    m_suffix[made] = code < int(made) ? m_first[size_t(code)] : m_first[size_t(m_previous)];
    m_first[made] = m_first[size_t(m_previous)];
    m_length[made] = std::uint16_t(m_length[size_t(m_previous)] + 1);
    // The previous string, just written in this row, and the first pixel written next.
    m_stamp[made] = m_stamp[size_t(m_previous)] == m_row ? m_row : 0;
    m_at[made] = m_at[size_t(m_previous)];
    if (m_next == 1 << m_width && m_width < 12)
        ++m_width;
}

} // namespace velmora::photo::gif
