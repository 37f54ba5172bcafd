// The markers and Huffman codes of a JPEG's entropy-coded data, for the DC preview of
// progressive files.
//
// JpegBits takes bits from scan data,
// turning FF 00 back into FF and stopping at the marker that ends the data: past it, it gives
// zero bits and counts them, so a scan cut short is seen after the block that ran over.
//   data  5A FF 00 C3 FF D9  -> bits of 5A, FF, C3, then zeros; marker() == 0xD9
#pragma once

#include "core/byte_reader.h"

#include <array>
#include <cstdint>
#include <vector>

namespace velmora::photo::jpeg {

// The code of the next marker (the byte after FF), skipping any bytes before it, and with
// `skipRestarts` the restart markers of scan data passed over; -1 at the end of the file.
int NextMarker(ByteReader &bytes, bool skipRestarts);

// A DC Huffman table from a DHT segment: code counts for lengths 1..16, then the symbols.
class JpegHuffman {
public:
    // False for a table whose counts overflow their code space or exceed the symbols given.
    bool define(const std::uint8_t counts[16], const std::uint8_t *symbols, std::size_t symbolCount);
    bool defined() const { return m_defined; }

private:
    friend class JpegBits;
    bool m_defined = false;
    std::array<std::int32_t, 18> m_maxCode{};  // largest code of each length, -1 for none
    std::array<std::int32_t, 17> m_offset{};   // symbol index minus first code of each length
    std::array<std::uint16_t, 256> m_fast{};   // 8-bit prefix -> length << 8 | symbol, 0 if longer
    std::array<std::uint8_t, 256> m_symbols{};
};

class JpegBits {
public:
    explicit JpegBits(ByteReader &bytes) : m_bytes(bytes) {}
    // The next symbol of `table`, or -1 for a code it does not have.
    int decode(const JpegHuffman &table);
    // The DC difference of magnitude category `size` (0..15), with its sign extended.
    std::int32_t difference(int size);
    // Whether more bits were taken than the data held before its marker.
    bool overran() const { return m_count < m_padding; }
    // The marker that ended the data, 0 while none has been met, -1 for the end of the file.
    int marker() const { return m_marker; }
    // Drops the bits left and gives the marker that follows (a restart marker, or the one that
    // ends the scan), -1 for the end of the file.
    int endOfData();

private:
    void fill();
    std::uint32_t peek(int count);
    void take(int count) { m_count -= count; }

    ByteReader &m_bytes;
    std::uint64_t m_buffer = 0;
    int m_count = 0;   // bits held, the newest at the bottom
    int m_padding = 0; // zero bits added past the marker
    int m_marker = 0;
};

} // namespace velmora::photo::jpeg
