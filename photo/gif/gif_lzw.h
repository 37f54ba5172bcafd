// A GIF image's pixel data: LZW codes packed into a chain of data sub-blocks, decoded a row at a
// time, so memory is the code table and two rows whatever the image's size. A string written in
// this row or the one before is copied from there, not walked through the table code by code.
//   LzwDecoder lzw(SubBlocks(in), 2, width); lzw.nextRow() -> width palette indices, or a failure:
//   gif::kDataEnds (the codes end first), gif::kBadCode (a code past the table)
#pragma once

#include "core/byte_reader.h"

#include <array>
#include <cstdint>
#include <vector>

namespace velmora::photo::gif {

// The bytes of a chain of data sub-blocks, as one stream; the chain's empty block ends it.
class SubBlocks {
public:
    explicit SubBlocks(ByteReader &in) : m_in(in) {}
    // The next byte, or -1 past the chain's end. The file ending inside it is the reader's failure.
    int next()
    {
        if (m_left == 0) {
            if (m_ended || (m_left = m_in.u8()) == 0) {
                m_ended = true;
                return -1;
            }
        }
        --m_left;
        return m_in.u8();
    }

private:
    ByteReader &m_in;
    std::uint8_t m_left = 0;
    bool m_ended = false;
};

class LzwDecoder {
public:
    // `minCodeSize` checked by the caller (1 to 11): the roots are 0 .. 2^minCodeSize - 1; rows
    // of `width` pixels.
    LzwDecoder(SubBlocks data, int minCodeSize, std::size_t width);
    // The next row's pixel indices, kept until the row after it is read.
    const std::uint16_t *nextRow();

private:
    static constexpr int kCodes = 4096; // 12-bit codes at most
    int nextCode();
    void reset();
    // The string of `code` written at `out`, which has room for it.
    void write(int code, std::uint16_t *out) const;
    static void copy(const std::uint16_t *from, std::size_t length, std::uint16_t *out);
    void grow(int code);
    std::uint16_t *put(int code, std::uint16_t *start, std::uint16_t *out);

    SubBlocks m_data;
    int m_minCodeSize;
    int m_clear;
    int m_width = 0;
    int m_next = 0;
    int m_previous = -1;
    std::uint32_t m_bits = 0; // bits read but not yet taken, the first in bit 0
    int m_held = 0;
    std::array<std::uint16_t, kCodes> m_prefix{};
    std::array<std::uint16_t, kCodes> m_suffix{};
    std::array<std::uint16_t, kCodes> m_first{};
    std::array<std::uint16_t, kCodes> m_length{};
    // Where each code's string was last written in a row, and that row's number (0: nowhere),
    // so a string of this row or the one before is copied from there.
    std::array<std::uint32_t, kCodes> m_at{};
    std::array<std::uint32_t, kCodes> m_stamp{};
    std::uint32_t m_row = 1; // rows are numbered from 2, so that no row's previous one is 0
    std::size_t m_rowWidth;
    std::vector<std::uint16_t> m_rows; // this row and the one before, alternately
    // The end of the last string when it did not fit the caller's row.
    std::array<std::uint16_t, kCodes> m_pending{};
    int m_pendingAt = 0, m_pendingEnd = 0;
};

} // namespace velmora::photo::gif
