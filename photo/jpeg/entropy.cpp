/*
 * Finds markers in a JPEG byte stream and turns Huffman-coded scan data into DC differences. Code
 * tables are built once from their counts and symbols, then looked up by the bit reader, which
 * keeps up to 64 bits in hand. The bit reader does not read beyond a marker until endOfData() has
 * handed that marker over, so this call must come between two restart intervals and at the end of
 * a scan.
 */
#include "jpeg/entropy.h"

#include <algorithm>

namespace velmora::photo::jpeg {

namespace {
bool isRestart(int code) { return code >= 0xD0 && code <= 0xD7; }
} // namespace

int NextMarker(ByteReader &bytes, bool skipRestarts)
{
    for (;;) {
        int byte = bytes.get();
        if (byte != 0xFF) {
            if (byte < 0)
                return -1;
            continue;
        }
        // A marker may be preceded by extra FF bytes, so FF FF DA gives DA. A zero after FF is a
        // stuffed data byte, and the search goes on.
        do
            byte = bytes.get();
        while (byte == 0xFF);
        if (byte < 0)
            return -1;
        if (byte != 0 && !(skipRestarts && isRestart(byte)))
            return byte;
    }
}

bool JpegHuffman::define(const std::uint8_t counts[16], const std::uint8_t *symbols, std::size_t symbolCount)
{
    // Codes are consecutive within a length and double on the way to the next. Two codes of length
    // 2 are 00 and 01; length 3 then starts at 100, with offset 2 - 4 = -2, so code 4 finds symbol
    // 2.
    std::int32_t code = 0;
    std::size_t index = 0;
    m_fast.fill(0);
    for (int length = 1; length <= 16; ++length) {
        const int count = counts[length - 1];
        // Codes of this length run from `code` on and must fit in it: checked before any is stored.
        if (index + std::size_t(count) > symbolCount || index + std::size_t(count) > m_symbols.size()
            || code + count > 1 << length)
            return m_defined = false;
        m_offset[std::size_t(length)] = std::int32_t(index) - code;
        m_maxCode[std::size_t(length)] = count > 0 ? code + count - 1 : -1;
        for (int i = 0; i < count; ++i, ++code, ++index) {
            m_symbols[index] = symbols[index];
            if (length <= 8) { // every 8-bit prefix that starts with this code
                // Code 01 of length 2 fills entries 64 to 127. An entry in use is never 0, because
                // its length is at least 1.
                const int first = code << (8 - length);
                for (int p = 0; p < 1 << (8 - length); ++p)
                    m_fast[std::size_t(first + p)] = std::uint16_t(length << 8 | symbols[index]);
            }
        }
        code <<= 1;
    }
    m_maxCode[17] = 0x7FFFFFFF; // a sentinel: nothing longer than 16 bits
    return m_defined = true;
}

void JpegBits::fill()
{
    // Up to 56 bits held leaves room for one more byte in 64.
    while (m_count <= 56) {
        int byte = 0;
        if (m_marker == 0) {
            byte = m_bytes.get();
            if (byte == 0xFF) {
                int code = m_bytes.get();
                while (code == 0xFF)
                    code = m_bytes.get();
                if (code == 0)
                    byte = 0xFF;
                else
                    m_marker = code, byte = -2;
            }
            if (byte == -1)
                m_marker = -1;
        }
        if (m_marker != 0) {
            byte = 0;
            // Padding sits below the real bits and is taken last: with 24 real bits and 40 of
            // padding, the 25th bit taken leaves 39 < 40, and overran() turns true.
            m_padding += 8;
        }
        m_buffer = (m_buffer << 8) | std::uint64_t(byte);
        m_count += 8;
    }
}

std::uint32_t JpegBits::peek(int count)
{
    if (m_count < count)
        fill();
    return std::uint32_t(m_buffer >> (m_count - count)) & ((1u << count) - 1);
}

int JpegBits::decode(const JpegHuffman &table)
{
    const std::uint16_t fast = table.m_fast[peek(8)];
    if (fast != 0) {
        take(fast >> 8);
        return fast & 0xFF;
    }
    // No code of 8 bits or fewer matched, so the search starts at 9. The first length whose
    // largest code is not below the prefix is the right one.
    const auto code = std::int32_t(peek(16));
    for (int length = 9; length <= 16; ++length) {
        const std::int32_t prefix = code >> (16 - length);
        if (prefix <= table.m_maxCode[std::size_t(length)]) {
            take(length);
            return table.m_symbols[std::size_t(table.m_offset[std::size_t(length)] + prefix)];
        }
    }
    return -1;
}

std::int32_t JpegBits::difference(int size)
{
    if (size == 0)
        return 0;
    const auto bits = std::int32_t(peek(size));
    take(size);
    // A leading 0 bit means a negative value: for size 3, bits 010 give 2 - 8 + 1 = -5, while 101
    // stays 5.
    return bits < 1 << (size - 1) ? bits - (1 << size) + 1 : bits;
}

int JpegBits::endOfData()
{
    m_buffer = 0;
    m_count = m_padding = 0;
    if (m_marker == 0)
        m_marker = NextMarker(m_bytes, false);
    const int marker = m_marker;
    // Cleared so that the next fill() reads on past the marker.
    m_marker = 0;
    return marker;
}

} // namespace velmora::photo::jpeg
