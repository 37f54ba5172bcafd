// The inflater and CRC from zlib, for systems without ISA-L.
#include "png/png_inflate.h"

#include <zlib.h>

#include <new>

namespace velmora::photo::png {

namespace {

// Keeps one zlib stream going across calls, so deflate data can come and go in pieces, the window
// and any half-read code staying in m_stream between them.
class ZlibInflater final : public Inflater {
public:
    ZlibInflater()
    {
        // The minus sign asks for raw deflate, with no zlib header or checksum; 15 gives a window
        // of 2^15 = 32768 bytes.
        if (inflateInit2(&m_stream, -15) != Z_OK)
            throw std::bad_alloc();
    }
    ~ZlibInflater() override { inflateEnd(&m_stream); }
    // A copy would share zlib's inner state, and both destructors would free it.
    ZlibInflater(const ZlibInflater &) = delete;
    ZlibInflater &operator=(const ZlibInflater &) = delete;

    Result inflate(const std::uint8_t *in, std::size_t inSize, std::uint8_t *out, std::size_t outSize) override
    {
        if (m_ended)
            return Result{0, 0, Status::StreamEnd};
        m_stream.next_in = const_cast<Bytef *>(in);
        m_stream.avail_in = uInt(inSize);
        m_stream.next_out = out;
        m_stream.avail_out = uInt(outSize);
        // Z_BUF_ERROR means only that no progress was possible, as when IdatStream asks with no
        // input for output still held, so it stays Ok.
        const int code = ::inflate(&m_stream, Z_NO_FLUSH);
        // Given 100 bytes with 30 left in avail_in, consumed is 70.
        Result result{inSize - m_stream.avail_in, outSize - m_stream.avail_out, Status::Ok};
        if (code == Z_STREAM_END)
            m_ended = true, result.status = Status::StreamEnd;
        else if (code != Z_OK && code != Z_BUF_ERROR)
            result.status = Status::Damaged;
        return result;
    }

private:
    z_stream m_stream{};
    bool m_ended = false;
};

} // namespace

std::unique_ptr<Inflater> MakeInflater() { return std::make_unique<ZlibInflater>(); }

// zlib's inflater is slow enough that a second one on the stream's end would not pay.
std::unique_ptr<MidStreamInflater> MakeMidStreamInflater(int, std::uint64_t, const std::atomic<bool> *) { return nullptr; }

std::uint32_t Crc32(std::uint32_t crc, const std::uint8_t *bytes, std::size_t size)
{
    return std::uint32_t(crc32(crc, bytes, uInt(size)));
}

const char *InflaterName() { return "zlib"; }

} // namespace velmora::photo::png
