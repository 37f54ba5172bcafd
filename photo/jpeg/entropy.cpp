#include "jpeg/entropy.h"

#include "core/limits.h"
#include "jpeg/jpeg_failures.h"

#include <algorithm>
#include <cstring>

namespace velmora::photo::jpeg {

int AfterFill(ByteReader &bytes)
{
    std::int64_t run = 1;
    int byte = bytes.get();
    while (byte == 0xFF) {
        if (++run > limits::kMaxJpegStrayBytes)
            Fail(kStrayBytes, {std::to_string(limits::kMaxJpegStrayBytes >> 20)});
        byte = bytes.get();
    }
    return byte;
}

void DataEnded(int marker) { Fail(marker < 0 ? kFileEnds : kSegmentEnds); }

void CheckRestart(const Marker &marker, int n)
{
    if (!IsRestart(marker.code))
        DataEnded(marker.code);
    if (marker.stray > 0)
        Fail(kExtraneous, {std::to_string(marker.stray), Hex(marker.code)});
    if (marker.code != 0xD0 + n)
        Fail(kRestartOrder, {Hex(marker.code), std::to_string(n)});
}

std::string Hex(int value)
{
    static const char digits[] = "0123456789abcdef";
    return std::string("0x") + digits[(value >> 4) & 15] + digits[value & 15];
}

Marker FindMarker(ByteReader &bytes)
{
    Marker marker;
    for (;;) {
        int byte = bytes.get();
        while (byte >= 0 && byte != 0xFF) {
            if (++marker.stray > limits::kMaxJpegStrayBytes)
                Fail(kStrayBytes, {std::to_string(limits::kMaxJpegStrayBytes >> 20)});
            byte = bytes.get();
        }
        if (byte >= 0)
            byte = AfterFill(bytes);
        if (byte != 0) {
            marker.code = byte;
            return marker;
        }
        marker.stray += 2;
    }
}

int NextCodeAfterFf(ByteReader &bytes)
{
    for (;;) {
        const std::span<const std::uint8_t> piece = bytes.piece();
        if (piece.empty())
            return -1;
        const void *ff = std::memchr(piece.data(), 0xFF, piece.size());
        if (!ff)
            continue;
        const auto at = std::int64_t(static_cast<const std::uint8_t *>(ff) - piece.data());
        bytes.seek(bytes.position() - std::int64_t(piece.size()) + at + 1); // inside the buffer: no read
        return AfterFill(bytes);
    }
}

int SkipScanData(ByteReader &bytes, unsigned restartInterval)
{
    int expected = 0;
    for (;;) {
        const int code = NextCodeAfterFf(bytes);
        if (code < 0)
            return -1;
        if (code == 0 || (IsRestart(code) && restartInterval == 0))
            continue;
        if (!IsRestart(code))
            return code;
        if (code != 0xD0 + expected)
            Fail(kRestartOrder, {Hex(code), std::to_string(expected)});
        expected = (expected + 1) & 7;
    }
}

// The AC skipper's table: every code whose magnitude bits fit in kSkipBits with it.
void JpegHuffman::fillSkip(const std::uint8_t counts[16])
{
    m_skip.fill(0);
    std::int32_t code = 0;
    std::size_t index = 0;
    for (int length = 1; length <= kSkipBits; ++length) {
        for (int i = 0; i < counts[length - 1]; ++i, ++code, ++index) {
            const int symbol = m_symbols[index];
            const int run = symbol >> 4, size = symbol & 15;
            const int bits = length + size;
            if (bits > kSkipBits)
                continue;
            const int advance = size == 0 ? (run == 15 ? 16 : 0) : run + 1;
            const int first = code << (kSkipBits - length);
            // Every prefix starting with this code, whatever its magnitude bits.
            for (int p = 0; p < 1 << (kSkipBits - length); ++p)
                m_skip[std::size_t(first + p)] = std::uint16_t(bits | advance << 5);
        }
        code <<= 1;
    }
    m_zeroBits = m_skip[0] & 31;
    m_zeroAdvance = m_skip[0] >> 5;
}

bool JpegHuffman::define(const std::uint8_t counts[16], const std::uint8_t *symbols, std::size_t symbolCount)
{
    std::int32_t code = 0;
    std::size_t index = 0;
    m_fast.fill(0);
    m_skip.fill(0);
    m_zeroBits = m_zeroAdvance = 0;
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
                const int first = code << (8 - length);
                for (int p = 0; p < 1 << (8 - length); ++p)
                    m_fast[std::size_t(first + p)] = std::uint16_t(length << 8 | symbols[index]);
            }
        }
        code <<= 1;
    }
    m_maxCode[17] = 0x7FFFFFFF; // a sentinel: nothing longer than 16 bits
    fillSkip(counts);
    return m_defined = true;
}

// The next data byte, FF 00 read as FF; -2 once a marker or the end of the file is met.
int JpegBits::nextByte()
{
    if (m_at == m_end) {
        std::size_t most = SIZE_MAX;
        const std::int64_t at = m_bytes.position();
        if (m_mark >= 0 && at <= m_mark) {
            if (at == m_mark)
                m_beforeMark = m_loaded * 8;
            else
                most = std::size_t(m_mark - at); // a piece ends at the mark
        }
        const std::span<const std::uint8_t> piece = m_bytes.piece(most);
        if (piece.empty()) {
            m_marker = -1;
            return -2;
        }
        m_at = piece.data();
        m_end = m_at + piece.size();
    }
    const int byte = *m_at++;
    if (byte != 0xFF)
        return byte;
    // The bytes after an FF: handed back to the reader, which finds the code after the fill.
    m_bytes.seek(m_bytes.position() - (m_end - m_at));
    m_at = m_end = nullptr;
    const int code = AfterFill(m_bytes);
    if (code == 0)
        return 0xFF;
    m_marker = code;
    return -2;
}

void JpegBits::fillSlow()
{
    while (m_count <= 56) {
        int byte = m_marker == 0 ? nextByte() : -2;
        if (byte < 0) {
            byte = 0;
            m_padding += 8;
        } else {
            ++m_loaded;
        }
        m_buffer = (m_buffer << 8) | std::uint64_t(byte);
        m_count += 8;
    }
}

// The slow half of decode(): codes longer than 8 bits.
int JpegBits::decodeLong(const JpegHuffman &table)
{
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

bool JpegBits::skipAc(const JpegHuffman &table)
{
    constexpr int kBits = JpegHuffman::kSkipBits;
    for (int k = 1; k < 64;) {
        if (m_count < kBits)
            fill();
        const std::size_t prefix = std::size_t(m_buffer >> (m_count - kBits)) & ((1u << kBits) - 1);
        if (prefix == 0 && table.m_zeroAdvance != 0) {
            // Zero bits: as many of their coefficients at once as the bits held and the block allow.
            const std::uint64_t held = m_buffer << (64 - m_count);
            const int zeros = held == 0 ? m_count : __builtin_clzll(held);
            const int steps = std::min(zeros / table.m_zeroBits, (63 - k) / table.m_zeroAdvance + 1);
            take(steps * table.m_zeroBits);
            k += steps * table.m_zeroAdvance;
            continue;
        }
        const std::uint16_t skip = table.m_skip[prefix];
        if (skip != 0) {
            take(skip & 31);
            const int advance = skip >> 5;
            if (advance == 0)
                return true;
            k += advance;
            continue;
        }
        const int symbol = decode(table);
        if (symbol < 0)
            return false;
        const int run = symbol >> 4, size = symbol & 15;
        if (size == 0) {
            if (run != 15)
                return true; // the rest of the block is zero
            k += 16;
            continue;
        }
        k += run + 1;
        peek(size);
        take(size);
    }
    return true;
}

Marker JpegBits::endOfData()
{
    // Whole bytes still buffered were read ahead of the marker and never used; the bytes of the
    // piece not yet taken go back to the reader.
    const std::int64_t unused = std::max(0, m_count - m_padding) / 8;
    if (m_at != m_end)
        m_bytes.seek(m_bytes.position() - (m_end - m_at));
    m_at = m_end = nullptr;
    m_buffer = 0;
    m_count = m_padding = 0;
    Marker marker{m_marker, 0};
    if (m_marker == 0)
        marker = FindMarker(m_bytes);
    marker.stray += unused;
    m_marker = 0;
    return marker;
}

} // namespace velmora::photo::jpeg
