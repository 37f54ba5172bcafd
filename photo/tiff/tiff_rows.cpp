#include "tiff/tiff_rows.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace velmora::photo::tiff {

namespace {

// (v * 255 + 32767) / 65535, which is (v + 128) / 257, in a multiply and a shift.
inline std::uint8_t eightBit(std::uint32_t v) { return std::uint8_t(((v + 128) * 65281u) >> 24); }

inline std::uint16_t load16(const std::uint8_t *at)
{
    std::uint16_t v;
    std::memcpy(&v, at, 2);
    return v;
}

void copy8(const std::uint8_t *samples, std::size_t values, std::uint8_t *out)
{
    if (out != samples)
        std::memmove(out, samples, values); // converting in place, rows move down
}

// Sixteen values at a time through locals: the compiler does them in a few vector steps, which
// it cannot for a loop whose output may overlap its input.
void scale16(const std::uint8_t *samples, std::size_t values, std::uint8_t *out)
{
    std::size_t i = 0;
    for (; i + 16 <= values; i += 16) {
        std::uint16_t in[16];
        std::uint8_t eight[16];
        std::memcpy(in, samples + 2 * i, sizeof in);
        for (int k = 0; k < 16; ++k)
            eight[k] = eightBit(in[k]);
        std::memcpy(out + i, eight, sizeof eight);
    }
    for (; i < values; ++i)
        out[i] = eightBit(load16(samples + 2 * i));
}

template <int Bits, int Samples> void plainRow(const std::uint8_t *samples, std::uint32_t count, std::uint8_t *out)
{
    const std::size_t values = std::size_t(count) * Samples;
    if constexpr (Bits == 8)
        copy8(samples, values, out);
    else
        scale16(samples, values, out);
}

// The running sums in registers, one chain a sample side by side, a chunk of pixels at a time
// into a small buffer, then scaled from it in vector steps.
template <int Samples> void summedRow16(const std::uint8_t *samples, std::uint32_t count, std::uint8_t *out)
{
    static_assert(Samples == 1 || Samples == 3 || Samples == 4);
    constexpr std::uint32_t kChunk = 256;
    std::uint16_t s0 = 0, s1 = 0, s2 = 0, s3 = 0;
    std::uint16_t chunk[kChunk * Samples];
    for (std::uint32_t x0 = 0; x0 < count; x0 += kChunk) {
        const std::uint32_t pixels = std::min(kChunk, count - x0);
        const std::uint8_t *in = samples + std::size_t(x0) * 2 * Samples;
        std::uint16_t *sum = chunk;
        for (std::uint32_t x = 0; x < pixels; ++x, in += 2 * Samples, sum += Samples) {
            sum[0] = s0 = std::uint16_t(s0 + load16(in));
            if constexpr (Samples >= 3) {
                sum[1] = s1 = std::uint16_t(s1 + load16(in + 2));
                sum[2] = s2 = std::uint16_t(s2 + load16(in + 4));
            }
            if constexpr (Samples == 4)
                sum[3] = s3 = std::uint16_t(s3 + load16(in + 6));
        }
        scale16(reinterpret_cast<const std::uint8_t *>(chunk), std::size_t(pixels) * Samples, out + std::size_t(x0) * Samples);
    }
}

template <int Samples> RowLoop loopFor(std::uint32_t bits, bool differences)
{
    if (differences)
        return bits == 16 ? summedRow16<Samples> : nullptr;
    return bits == 8 ? plainRow<8, Samples> : bits == 16 ? plainRow<16, Samples> : nullptr;
}

} // namespace

RowLoop PlainRowLoop(std::uint32_t bits, std::uint32_t samples, bool differences)
{
    switch (samples) {
    case 1: return loopFor<1>(bits, differences);
    case 3: return loopFor<3>(bits, differences);
    case 4: return loopFor<4>(bits, differences);
    default: return nullptr;
    }
}

} // namespace velmora::photo::tiff
