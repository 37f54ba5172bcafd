// The markers and Huffman codes of a JPEG's entropy-coded data, for the DC walk of its scans
// (dc_preview.h, dc_split.h).
//
// JpegBits takes bits from scan data, turning FF 00 back into FF and stopping at the marker that ends the data: past it, it gives
// zero bits and counts them, so a scan cut short is seen after the block that ran over.
//   data  5A FF 00 C3 FF D9  -> bits of 5A, FF, C3, then zeros; marker() == 0xD9
#pragma once

#include "core/byte_reader.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velmora::photo::jpeg {

// What ends a run of bytes: the marker's code (the byte after FF; -1 at the end of the file) and
// the stray bytes passed over before it (FF 00 counting two, as libjpeg counts them).
struct Marker {
    int code = -1;
    std::int64_t stray = 0;
};

// The next marker. Stray bytes before it, and FF fill bytes, are passed over, at most
// limits::kMaxJpegStrayBytes of either (beyond: kStrayBytes).
//   5A 00 FF FF D9 -> {0xD9, 2}
Marker FindMarker(ByteReader &bytes);

// The first byte after a run of FF fill bytes whose first FF was just read; -1 at the end. More
// than limits::kMaxJpegStrayBytes of them: kStrayBytes.
int AfterFill(ByteReader &bytes);

// In entropy-coded data: the code after the next FF and its fill (0 for a stuffed FF 00), found a
// piece at a time with memchr; -1 at the end of the file.
int NextCodeAfterFf(ByteReader &bytes);

// Passes over a scan's entropy-coded data, a piece at a time, to the marker that ends it (-1 at
// the end of the file). With a restart interval, the restart markers in it must come in order
// from RST0, as libjpeg wants them (else kRestartOrder).
int SkipScanData(ByteReader &bytes, unsigned restartInterval);

// Data cut short where `marker` was met: kFileEnds at the end of the file (-1), else kSegmentEnds.
[[noreturn]] void DataEnded(int marker);

// RST0 .. RST7.
inline bool IsRestart(int code) { return code >= 0xD0 && code <= 0xD7; }

// The restart marker RSTn due after an interval, with no stray bytes before it: libjpeg reads
// anything else as damaged data (kFileEnds or kSegmentEnds, kExtraneous, kRestartOrder).
void CheckRestart(const Marker &marker, int n);

// A marker code or table number as libjpeg's messages write it: 0xd3.
std::string Hex(int value);

// A Huffman table from a DHT segment: code counts for lengths 1..16, then the symbols.
class JpegHuffman {
public:
    // False for a table whose counts overflow their code space or exceed the symbols given.
    bool define(const std::uint8_t counts[16], const std::uint8_t *symbols, std::size_t symbolCount);
    bool defined() const { return m_defined; }
    // Makes the table that passes over AC coefficients several codes at a time. It pays for
    // itself over a scan's many blocks, not over each DHT (a file may hold thousands), so the
    // scan asks for it as it starts; copies of the table share it.
    void prepareSkip();

    // Bits looked at by the AC skipper's table at once.
    static constexpr int kSkipBits = 13;

private:
    friend class JpegBits;
    // What a kSkipBits prefix holds of whole codes, each with its magnitude bits (the last one's
    // may run past the prefix): all of them, and the first alone (for a block too near its end
    // for all; never wanted when the first is the only one). An end of block advances 64, so
    // that it ends the block as the 64th coefficient would.
    //   bits 0-3: bits of all   4-10: their advance   11-16: the advance before the last code
    //   17-20: bits of the first   21-27: its advance;   0: not even the first fits
    //   28-31: the last code's magnitude bits past the prefix, taken with all
    struct Skip {
        std::array<std::uint32_t, 1 << kSkipBits> entries{};
        // The code of zero bits with its zero magnitude bits, where it is a coefficient: bits taken
        // and coefficients advanced, so that a run of zero bits (a sparse file) is passed over at once.
        int zeroBits = 0, zeroAdvance = 0;
    };
    bool m_defined = false;
    std::array<std::int32_t, 18> m_maxCode{};  // largest code of each length, -1 for none
    std::array<std::int32_t, 17> m_offset{};   // symbol index minus first code of each length
    std::array<std::uint16_t, 256> m_fast{};   // 8-bit prefix -> length << 8 | symbol, 0 if longer
    std::array<std::uint8_t, 256> m_symbols{};
    std::shared_ptr<const Skip> m_skip; // none until prepareSkip(): one code at a time
};

// Bits of entropy-coded data, taken from the reader a 64 KiB piece at a time. position() counts
// the data bits taken since the start (stuffed zero bytes not counted), so two readers of the
// same data agree on where a block starts; a mark set at a file offset records that count as the
// reader reaches it.
class JpegBits {
public:
    explicit JpegBits(ByteReader &bytes) : m_bytes(bytes) {}
    // The next symbol of `table`, or -1 for a code it does not have.
    int decode(const JpegHuffman &table);
    // The DC difference of magnitude category `size` (0..15), with its sign extended.
    std::int32_t difference(int size);
    // Passes over the 63 AC coefficients of a sequential scan's block; false for a bad code.
    bool skipAc(const JpegHuffman &table);
    // Whether more bits were taken than the data held before its marker.
    bool overran() const { return m_count < m_padding; }
    // The marker that ended the data, 0 while none has been met, -1 for the end of the file.
    int marker() const { return m_marker; }
    // Drops the bits left and gives the marker that follows (a restart marker, or the one that
    // ends the scan), -1 for the end of the file, with the whole bytes left unused before it.
    Marker endOfData();

    // Data bits taken so far.
    std::uint64_t position() const { return m_loaded * 8 - std::uint64_t(m_count - m_padding); }
    // Records position() as the reader reaches file offset `offset` (ahead of it, and not just
    // after an FF byte).
    void setMark(std::int64_t offset) { m_mark = offset; }
    // The data bits before the mark, once the reader has passed it.
    std::optional<std::uint64_t> bitsBeforeMark() const { return m_beforeMark; }

private:
    void fill();
    void fillSlow();
    int nextByte();
    int decodeLong(const JpegHuffman &table);
    int acStep(const JpegHuffman &table);
    std::uint32_t peek(int count);
    void take(int count) { m_count -= count; }

    ByteReader &m_bytes;
    const std::uint8_t *m_at = nullptr; // the piece being read
    const std::uint8_t *m_end = nullptr;
    std::uint64_t m_buffer = 0;
    int m_count = 0;   // bits held, the newest at the bottom
    int m_padding = 0; // zero bits added past the marker
    int m_marker = 0;
    std::uint64_t m_loaded = 0; // data bytes taken into the buffer
    std::int64_t m_mark = -1;
    std::optional<std::uint64_t> m_beforeMark;
};

// The hot steps of the DC walk, inline: a few per block of a 100-megapixel file.
inline void JpegBits::fill()
{
    // Eight bytes at once where none of them is FF (a stuffed byte or a marker).
    if (m_end - m_at >= 8 && m_marker == 0) {
        std::uint64_t word;
        std::memcpy(&word, m_at, 8);
        if ((((word & 0x7F7F7F7F7F7F7F7Full) + 0x0101010101010101ull) & word & 0x8080808080808080ull) == 0) {
            const int n = (64 - m_count) >> 3; // 1..8 whole bytes fit
            word = __builtin_bswap64(word);
            m_buffer = n == 8 ? word : (m_buffer << (8 * n)) | (word >> (64 - 8 * n));
            m_count += 8 * n;
            m_at += n;
            m_loaded += std::uint64_t(n);
            return;
        }
    }
    fillSlow();
}

inline std::uint32_t JpegBits::peek(int count)
{
    if (m_count < count)
        fill();
    return std::uint32_t(m_buffer >> (m_count - count)) & ((1u << count) - 1);
}

inline int JpegBits::decode(const JpegHuffman &table)
{
    const std::uint16_t fast = table.m_fast[peek(8)];
    if (fast == 0)
        return decodeLong(table);
    take(fast >> 8);
    return fast & 0xFF;
}

inline std::int32_t JpegBits::difference(int size)
{
    if (size == 0)
        return 0;
    const auto bits = std::int32_t(peek(size));
    take(size);
    return bits < 1 << (size - 1) ? bits - (1 << size) + 1 : bits;
}

} // namespace velmora::photo::jpeg
