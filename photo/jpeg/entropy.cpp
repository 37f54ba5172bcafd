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

// For every prefix, the codes one after another whose magnitude bits fit in kSkipBits with
// them, up to an end of block, the block's last coefficient (an advance of 63 or more) or a
// code that fits but whose magnitude bits run past the prefix.
void JpegHuffman::prepareSkip()
{
    if (m_skip || !m_defined)
        return;
    auto skip = std::make_shared<Skip>();
    for (std::uint32_t prefix = 0; prefix < 1u << kSkipBits; ++prefix) {
        int used = 0, advance = 0, beforeLast = 0, pending = 0;
        std::uint32_t entry = 0;
        while (advance < 63 && pending == 0) {
            const int left = kSkipBits - used;
            // The canonical code at the front of what is left, if it is whole there.
            const auto bits = std::int32_t(prefix & ((1u << left) - 1));
            int length = 1;
            while (length <= left && (bits >> (left - length)) > m_maxCode[std::size_t(length)])
                ++length;
            if (length > left)
                break;
            const int symbol = m_symbols[std::size_t(m_offset[std::size_t(length)] + (bits >> (left - length)))];
            const int run = symbol >> 4, size = symbol & 15;
            // A whole code whose magnitude bits run past the prefix ends the entry: they are
            // taken from the bits held after it (dense data, where most codes are like that).
            if (length + size > left)
                pending = size;
            const int step = size == 0 ? (run == 15 ? 16 : 64) : run + 1;
            beforeLast = advance;
            used += pending ? length : length + size;
            advance += step;
            if (entry == 0)
                entry = std::uint32_t(used) << 17 | std::uint32_t(advance) << 21;
        }
        if (entry != 0)
            skip->entries[prefix] = entry | std::uint32_t(used) | std::uint32_t(advance) << 4 | std::uint32_t(beforeLast) << 11
                                    | std::uint32_t(pending) << 28;
    }
    const std::uint32_t zero = skip->entries[0];
    if (const int advance = int(zero >> 21 & 127); advance != 0 && advance != 64 && zero >> 28 == 0) {
        skip->zeroBits = int(zero >> 17 & 15);
        skip->zeroAdvance = advance;
    }
    m_skip = std::move(skip);
}

bool JpegHuffman::define(const std::uint8_t counts[16], const std::uint8_t *symbols, std::size_t symbolCount)
{
    std::int32_t code = 0;
    std::size_t index = 0;
    m_fast.fill(0);
    m_skip.reset();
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

// One AC code and its magnitude bits, the long way: the coefficients it advances (64 for an end
// of block), -1 for a bad code.
int JpegBits::acStep(const JpegHuffman &table)
{
    const int symbol = decode(table);
    if (symbol < 0)
        return -1;
    const int run = symbol >> 4, size = symbol & 15;
    if (size == 0)
        return run == 15 ? 16 : 64; // an end of block: the rest of the block is zero
    peek(size);
    take(size);
    return run + 1;
}

bool JpegBits::skipAc(const JpegHuffman &table)
{
    constexpr int kBits = JpegHuffman::kSkipBits;
    const JpegHuffman::Skip *skip = table.m_skip.get();
    for (int k = 1; k < 64;) {
        if (skip) {
            if (m_count < kBits + 15) // the prefix, and the magnitude bits of its last code after it
                fill();
            const std::size_t prefix = std::size_t(m_buffer >> (m_count - kBits)) & ((1u << kBits) - 1);
            if (prefix == 0 && skip->zeroAdvance != 0) {
                // Zero bits: as many of their coefficients at once as the bits held and the block allow.
                const std::uint64_t held = m_buffer << (64 - m_count);
                const int zeros = held == 0 ? m_count : __builtin_clzll(held);
                const int steps = std::min(zeros / skip->zeroBits, (63 - k) / skip->zeroAdvance + 1);
                take(steps * skip->zeroBits);
                k += steps * skip->zeroAdvance;
                continue;
            }
            if (const std::uint32_t entry = skip->entries[prefix]; entry != 0) {
                // All the codes where every one before the last is still inside the block; else one.
                const bool all = k + int(entry >> 11 & 63) < 64;
                take(int(all ? (entry & 15) + (entry >> 28) : entry >> 17 & 15));
                k += int(all ? entry >> 4 & 127 : entry >> 21 & 127);
                continue;
            }
        }
        const int step = acStep(table);
        if (step < 0)
            return false;
        k += step;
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
