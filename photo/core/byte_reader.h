// The one way readers take bytes from a file: ByteReader streams a window of the source file
// (the whole file, or one entry of an icon) in 64 KiB pieces and never reads past the window's
// end; ByteView reads numbers out of bytes already in memory, every offset checked.
//   ByteReader in(file, 14, 40, bmp::kCutShort);  in.le32() -> the 4 bytes at 14, or bmp::kCutShort
//   in.skip(1 << 30)   -> seeks past them, reads nothing;  in.get() at the end -> -1
//   ByteView(exif, size, BigEndian).u16(8) -> the value, or nothing when 8 + 2 > size
#pragma once

#include "core/failure.h"
#include "core/source_file.h"

#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace velmora::photo {

inline std::uint32_t Le16(const std::uint8_t *p) { return std::uint32_t(p[0] | p[1] << 8); }
inline std::uint32_t Le32(const std::uint8_t *p) { return Le16(p) | Le16(p + 2) << 16; }
inline std::uint32_t Be16(const std::uint8_t *p) { return std::uint32_t(p[0] << 8 | p[1]); }
inline std::uint32_t Be32(const std::uint8_t *p) { return Be16(p) << 16 | Be16(p + 2); }

enum class ByteOrder { LittleEndian, BigEndian };

class ByteReader {
public:
    // The bytes [offset, offset + length) of `file` (length -1: to the end of the file). A read
    // that needs more than the window holds raises `endsEarly`.
    ByteReader(const SourceFile &file, std::int64_t offset = 0, std::int64_t length = -1,
               FailureText endsEarly = kUnreadable);

    std::int64_t position() const { return m_next - std::int64_t(m_end - m_at); }
    std::int64_t end() const { return m_windowEnd; }
    std::int64_t remaining() const { return m_windowEnd - position(); }
    bool atEnd() { return m_at == m_end && !refill(); }

    // The next byte, or -1 at the window's end.
    int peek() { return atEnd() ? -1 : m_buffer[m_at]; }
    int get() { return atEnd() ? -1 : m_buffer[m_at++]; }

    // Whole values, or the `endsEarly` failure.
    std::uint8_t u8();
    std::uint32_t le16() { return take(2, Le16); }
    std::uint32_t le32() { return take(4, Le32); }
    std::uint32_t be16() { return take(2, Be16); }
    std::uint32_t be32() { return take(4, Be32); }
    void read(void *into, std::size_t count);
    [[noreturn]] void failEarlyEnd() const;

    // As many of `count` bytes as the window still holds; never fails.
    std::size_t readSome(void *into, std::size_t count);
    // The next buffered bytes, at most `most`, taken; empty at the window's end. For libraries
    // that take their input a piece at a time.
    std::span<const std::uint8_t> piece(std::size_t most = SIZE_MAX);

    // Moves on `count` bytes by seeking; past the window's end it stops there.
    void skip(std::int64_t count);
    // Moves to a file offset inside the window (clamped to it).
    void seek(std::int64_t offset);

private:
    bool refill();
    std::uint32_t take(int count, std::uint32_t (*decode)(const std::uint8_t *))
    {
        std::uint8_t bytes[4];
        read(bytes, std::size_t(count));
        return decode(bytes);
    }

    const SourceFile &m_file;
    std::int64_t m_windowStart;
    std::int64_t m_next; // the file offset after the buffer's last byte
    std::int64_t m_windowEnd;
    FailureText m_endsEarly;
    std::vector<std::uint8_t> m_buffer;
    std::size_t m_at = 0;
    std::size_t m_end = 0;
};

// Numbers in bytes already read, in one byte order; every read checked against the size.
class ByteView {
public:
    ByteView(const std::uint8_t *bytes, std::size_t size, ByteOrder order = ByteOrder::LittleEndian)
        : m_bytes(bytes), m_size(size), m_order(order)
    {
    }
    std::size_t size() const { return m_size; }
    std::optional<std::uint32_t> u8(std::size_t at) const { return value(at, 1); }
    std::optional<std::uint32_t> u16(std::size_t at) const { return value(at, 2); }
    std::optional<std::uint32_t> u32(std::size_t at) const { return value(at, 4); }
    bool has(std::size_t at, std::size_t count) const { return at <= m_size && m_size - at >= count; }
    bool startsWith(std::string_view signature) const
    {
        return has(0, signature.size()) && std::memcmp(m_bytes, signature.data(), signature.size()) == 0;
    }
    const std::uint8_t *at(std::size_t offset) const { return m_bytes + offset; }

private:
    std::optional<std::uint32_t> value(std::size_t at, std::size_t width) const
    {
        if (!has(at, width))
            return std::nullopt;
        std::uint32_t result = 0;
        for (std::size_t i = 0; i < width; ++i)
            result = result << 8 | m_bytes[at + (m_order == ByteOrder::BigEndian ? i : width - 1 - i)];
        return result;
    }

    const std::uint8_t *m_bytes;
    std::size_t m_size;
    ByteOrder m_order;
};

} // namespace velmora::photo
