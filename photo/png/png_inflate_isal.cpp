// The inflater and CRC from ISA-L: its inflate and CRC use the CPU's vector units.
#include "png/png_inflate.h"

#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>

#include <algorithm>

namespace velmora::photo::png {

namespace {

class IsalInflater final : public Inflater {
public:
    IsalInflater()
    {
        isal_inflate_init(&m_state);
        m_state.crc_flag = ISAL_DEFLATE;
        m_state.hist_bits = 15;
    }

    Result inflate(const std::uint8_t *in, std::size_t inSize, std::uint8_t *out, std::size_t outSize) override
    {
        if (m_state.block_state == ISAL_BLOCK_FINISH)
            return Result{0, 0, Status::StreamEnd};
        m_state.next_in = const_cast<std::uint8_t *>(in);
        m_state.avail_in = std::uint32_t(inSize);
        m_state.next_out = out;
        m_state.avail_out = std::uint32_t(outSize);
        const int code = isal_inflate(&m_state);
        // At the stream's end ISA-L hands back the bytes it read ahead, some perhaps from earlier
        // calls: more than this call's input may be left.
        const std::size_t left = std::min<std::size_t>(m_state.avail_in, inSize);
        Result result{inSize - left, outSize - m_state.avail_out, Status::Ok};
        if (code < 0)
            result.status = Status::Damaged;
        else if (m_state.block_state == ISAL_BLOCK_FINISH)
            result.status = Status::StreamEnd;
        return result;
    }

private:
    inflate_state m_state{};
};

} // namespace

std::unique_ptr<Inflater> MakeInflater() { return std::make_unique<IsalInflater>(); }

std::uint32_t Crc32(std::uint32_t crc, const std::uint8_t *bytes, std::size_t size)
{
    return crc32_gzip_refl(crc, bytes, size);
}

const char *InflaterName() { return "isal"; }

} // namespace velmora::photo::png
