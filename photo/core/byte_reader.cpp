/*
 * Streams a window of a file through one fixed buffer, refilled when it runs dry. The bulk reads
 * all draw on piece(), and read() turns a short result into the failure chosen at construction.
 * Moves stay inside the buffer where possible; otherwise they empty it, and the next access reads
 * from the new offset.
 */
#include "core/byte_reader.h"

#include <algorithm>

namespace velmora::photo {

namespace {
constexpr std::size_t kPiece = 64 * 1024;
} // namespace

// m_windowStart must be initialised first, since m_next and m_windowEnd derive from it. Offset 90,
// length 40 in a 100-byte file gives the window 90 to 100.
ByteReader::ByteReader(const SourceFile &file, std::int64_t offset, std::int64_t length, FailureText endsEarly)
    : m_file(file)
    , m_windowStart(std::clamp<std::int64_t>(offset, 0, file.size()))
    , m_next(m_windowStart)
    , m_windowEnd(length < 0 ? file.size() : m_windowStart + std::min<std::int64_t>(length, file.size() - m_windowStart))
    , m_endsEarly(endsEarly)
    , m_buffer(kPiece)
{
}

bool ByteReader::refill()
{
    const std::int64_t want = std::min<std::int64_t>(std::int64_t(kPiece), m_windowEnd - m_next);
    const std::int64_t got = want > 0 ? m_file.readAt(m_next, m_buffer.data(), want) : 0;
    if (got <= 0)
        return false;
    // Advancing by got, not want, lets the next refill continue correctly after a short read.
    m_next += got;
    m_at = 0;
    m_end = std::size_t(got);
    return true;
}

std::uint8_t ByteReader::u8()
{
    const int byte = get();
    if (byte < 0)
        failEarlyEnd();
    return std::uint8_t(byte);
}

void ByteReader::failEarlyEnd() const { Fail(m_endsEarly); }

void ByteReader::read(void *into, std::size_t count)
{
    if (readSome(into, count) != count)
        failEarlyEnd();
}

std::size_t ByteReader::readSome(void *into, std::size_t count)
{
    auto *out = static_cast<std::uint8_t *>(into);
    std::size_t done = 0;
    while (done < count) {
        const std::span<const std::uint8_t> bytes = piece(count - done);
        if (bytes.empty())
            break;
        std::memcpy(out + done, bytes.data(), bytes.size());
        done += bytes.size();
    }
    return done;
}

// The span points into m_buffer, so its bytes last only until the next refill; it may be shorter
// than asked even before the window's end.
std::span<const std::uint8_t> ByteReader::piece(std::size_t most)
{
    if (atEnd())
        return {};
    const std::size_t count = std::min(most, m_end - m_at);
    const std::span<const std::uint8_t> bytes(m_buffer.data() + m_at, count);
    m_at += count;
    return bytes;
}

void ByteReader::skip(std::int64_t count)
{
    if (count <= 0)
        return;
    const auto buffered = std::int64_t(m_end - m_at);
    if (count <= buffered) {
        m_at += std::size_t(count);
        return;
    }
    seek(position() + count);
}

void ByteReader::seek(std::int64_t offset)
{
    // The buffer covers file offsets bufferStart to m_next, so short moves backwards also need no
    // read.
    const std::int64_t bufferStart = m_next - std::int64_t(m_end);
    if (offset >= bufferStart && offset <= m_next) {
        m_at = std::size_t(offset - bufferStart);
        return;
    }
    m_next = std::clamp<std::int64_t>(offset, m_windowStart, m_windowEnd);
    m_at = m_end = 0;
}

} // namespace velmora::photo
