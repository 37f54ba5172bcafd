#include "png/png_idat.h"

#include "png/png_chunks.h"
#include "png/png_failures.h"

#include <algorithm>

namespace velmora::photo::png {

namespace {

// After the rows, this much more is inflated, or read of the chunk the stream ends in, to
// reach its CRC; past that a file is not well made and nothing more is checked.
constexpr std::uint32_t kMostAfterRows = 1 << 20;

const std::uint8_t kIdat[4] = {'I', 'D', 'A', 'T'};

} // namespace

IdatStream::IdatStream(ByteReader &in, std::uint32_t length)
    : m_in(in), m_inflater(MakeInflater()), m_left(length), m_crc(Crc32(0, kIdat, 4))
{
}

IdatStream::IdatStream(ByteReader &in, std::uint32_t length, std::uint64_t chunkStart, std::uint32_t skip,
                       std::unique_ptr<Inflater> inflater)
    : m_in(in), m_inflater(std::move(inflater)), m_left(length), m_crc(Crc32(0, kIdat, 4)), m_headerBytes(2),
      m_taken(chunkStart), m_skip(skip)
{
}

// The CRC of the chunk just read through, then the next chunk's head: the IDAT chunks end at
// the first other chunk. A wrong CRC fails; so does a file cut short, unless lenient.
bool IdatStream::endChunk(Need need)
{
    if (need == Need::Lenient && m_in.remaining() < 12)
        return false;
    if (m_in.be32() != m_crc)
        Fail(kCrcError, {"IDAT"});
    const ChunkHead next = ReadChunkHead(m_in);
    m_chunksEnded = !next.is("IDAT");
    m_left = next.length;
    m_crc = Crc32(0, kIdat, 4);
    return true;
}

// The zlib header's two bytes, taken from the front of m_pending (they may straddle pieces).
void IdatStream::takeHeader()
{
    if (m_headerBytes == 2)
        return; // taken, or (mid-stream) not here
    while (m_headerBytes < 2 && !m_pending.empty()) {
        m_header[m_headerBytes++] = m_pending[0];
        m_pending = m_pending.subspan(1);
        ++m_taken;
    }
    if (m_headerBytes == 2 && !ReadZlibHeader(m_header[0], m_header[1]))
        Fail(kBadZlibHeader);
}

// Reads the next piece of IDAT data into m_pending; false when there is none.
bool IdatStream::nextInput(Need need)
{
    while (!m_chunksEnded && m_left == 0) {
        if (!endChunk(need))
            return false;
    }
    if (m_chunksEnded)
        return false;
    m_pending = m_in.piece(m_left);
    if (m_pending.empty()) {
        if (need == Need::Strict)
            Fail(kEndsEarly);
        return false;
    }
    m_left -= std::uint32_t(m_pending.size());
    m_crc = Crc32(m_crc, m_pending.data(), m_pending.size());
    const std::size_t skipped = std::min<std::size_t>(m_skip, m_pending.size());
    m_pending = m_pending.subspan(skipped);
    m_skip -= std::uint32_t(skipped), m_taken += skipped;
    takeHeader();
    return true;
}

std::size_t IdatStream::inflate(std::uint8_t *out, std::size_t size, Need need)
{
    std::size_t done = 0;
    while (done < size && !m_streamEnded) {
        if (m_wantsInput && m_taken >= m_stopAt) {
            m_atStop = true;
            break;
        }
        // An inflater that filled the last output may hold more: it is asked before it is fed.
        if (m_pending.empty() && m_wantsInput && !nextInput(need) && !m_chunksEnded)
            break; // lenient, and the file ends
        if (m_headerBytes < 2) {
            if (m_chunksEnded)
                break; // not even a zlib header
            continue;
        }
        const std::size_t feed = std::size_t(std::min<std::uint64_t>(m_pending.size(), m_stopAt - std::min(m_stopAt, m_taken)));
        const Inflater::Result r = m_inflater->inflate(m_pending.data(), feed, out + done, size - done);
        m_pending = m_pending.subspan(r.consumed);
        m_taken += r.consumed;
        m_wantsInput = r.produced < size - done;
        done += r.produced, m_produced += r.produced;
        if (r.status == Inflater::Status::Damaged) {
            if (need == Need::Strict)
                Fail(kDamagedData);
            break;
        }
        m_streamEnded = r.status == Inflater::Status::StreamEnd;
        if (m_chunksEnded && r.produced == 0 && m_pending.empty())
            break; // no more input, and nothing more comes out of what the inflater holds
    }
    return done;
}

std::size_t IdatStream::inflateInto(std::uint8_t *out, std::size_t size) { return inflate(out, size, Need::Strict); }

void IdatStream::finish(std::uint64_t past)
{
    std::uint8_t scratch[4096];
    for (std::uint64_t spent = past; !m_streamEnded && spent < kMostAfterRows; spent += sizeof scratch) {
        const std::size_t wanted = std::size_t(std::min<std::uint64_t>(sizeof scratch, kMostAfterRows - spent));
        if (inflate(scratch, wanted, Need::Lenient) < wanted)
            break;
    }
    if (!m_streamEnded || past > kMostAfterRows || m_chunksEnded || m_left > kMostAfterRows)
        return;
    m_pending = {};
    while (m_left > 0) {
        const std::span<const std::uint8_t> rest = m_in.piece(m_left);
        if (rest.empty())
            return; // cut short after the data: the picture is whole
        m_crc = Crc32(m_crc, rest.data(), rest.size());
        m_left -= std::uint32_t(rest.size());
    }
    std::uint8_t crc[4];
    if (m_in.readSome(crc, 4) == 4 && Be32(crc) != m_crc)
        Fail(kCrcError, {"IDAT"});
}

} // namespace velmora::photo::png
