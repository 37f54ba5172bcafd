#include "png/png_block_search.h"

#include "png/png_inflate.h"

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

namespace velmora::photo::png {

namespace {

// Bits of a byte buffer, least significant first, as deflate packs them; past the end, `over`.
struct Bits {
    std::span<const std::uint8_t> data;
    std::uint64_t at;
    bool over = false;
    unsigned peek(int count) const // count <= 16: three bytes hold them, wherever they start
    {
        const std::uint64_t byte = at / 8;
        std::uint32_t bytes = 0;
        for (std::uint64_t i = 0; i < 3 && byte + i < data.size(); ++i)
            bytes |= std::uint32_t(data[byte + i]) << (8 * i);
        return unsigned(bytes >> (at % 8)) & ((1u << count) - 1);
    }
    unsigned take(int count)
    {
        const unsigned value = peek(count);
        at += std::uint64_t(count);
        over = over || at > 8 * data.size();
        return value;
    }
};

// Whether code lengths make a complete prefix code (none over-subscribed, none left over).
bool complete(const std::uint8_t *lengths, std::size_t count, int longest)
{
    int perLength[16] = {};
    for (std::size_t i = 0; i < count; ++i)
        ++perLength[lengths[i]];
    long left = 1;
    for (int length = 1; length <= longest; ++length) {
        left = left * 2 - perLength[length];
        if (left < 0)
            return false;
    }
    return left == 0;
}

// The 64 bits of `data` from byte `at`, least significant first (fewer near its end).
std::uint64_t wordAt(std::span<const std::uint8_t> data, std::uint64_t at)
{
    std::uint64_t word = 0;
    for (std::uint64_t i = 0; i < 8 && at + i < data.size(); ++i)
        word |= std::uint64_t(data[at + i]) << (8 * i);
    return word;
}

// `count` bits from bit `at` of the 128 in `low` and `high`.
unsigned bitsOf(std::uint64_t low, std::uint64_t high, unsigned at, unsigned count)
{
    const std::uint64_t bits = at >= 64 ? high >> (at - 64) : at == 0 ? low : low >> at | high << (64 - at);
    return unsigned(bits) & ((1u << count) - 1);
}

// A first look at the 128 bits of `low` and `high` from bit `skip` (under 8), which turns
// nearly every bit away at the cost of a few shifts: a dynamic block's type, counts in range,
// and a complete code-length code.
bool mayStartBlock(std::uint64_t low, std::uint64_t high, unsigned skip)
{
    if ((bitsOf(low, high, skip, 3) & 6) != 4 || bitsOf(low, high, skip + 3, 5) > 29 || bitsOf(low, high, skip + 8, 5) > 29)
        return false;
    const unsigned codes = bitsOf(low, high, skip + 13, 4) + 4;
    unsigned used = 0; // of the code space, in 128ths
    for (unsigned i = 0; i < codes; ++i) {
        const unsigned length = bitsOf(low, high, skip + 17 + 3 * i, 3);
        if (length != 0 && (used += 128u >> length) > 128)
            return false;
    }
    return used == 128;
}

// Whether a dynamic block's header, whole and sound, starts at bit `at`: complete codes, an
// end-of-block code, repeats that stay inside the lengths. Encoders write nothing else, and
// random bits seldom pass.
bool blockHeaderAt(std::span<const std::uint8_t> data, std::uint64_t at)
{
    Bits bits{data, at};
    if ((bits.take(3) & 6) != 4) // a final bit of either value, then type 2
        return false;
    const unsigned literals = bits.take(5) + 257, distances = bits.take(5) + 1, codes = bits.take(4) + 4;
    if (literals > 286 || distances > 30)
        return false;
    static constexpr std::uint8_t kOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    std::uint8_t codeLengths[19] = {};
    for (unsigned i = 0; i < codes; ++i)
        codeLengths[kOrder[i]] = std::uint8_t(bits.take(3));
    if (bits.over || !complete(codeLengths, 19, 7))
        return false;
    // The code-length code as a table of 7 bits, reversed as deflate sends codes.
    std::array<std::uint16_t, 128> table{}; // symbol << 4 | length
    unsigned code = 0;
    for (int length = 1; length <= 7; ++length) {
        for (unsigned symbol = 0; symbol < 19; ++symbol) {
            if (codeLengths[symbol] != length)
                continue;
            unsigned reversed = 0;
            for (int i = 0; i < length; ++i)
                reversed |= (code >> i & 1) << (length - 1 - i);
            for (unsigned fill = reversed; fill < 128; fill += 1u << length)
                table[fill] = std::uint16_t(symbol << 4 | unsigned(length));
            ++code;
        }
        code <<= 1;
    }
    std::uint8_t lengths[286 + 30] = {};
    const unsigned all = literals + distances;
    for (unsigned n = 0; n < all && !bits.over;) {
        const unsigned entry = table[bits.peek(7)];
        bits.take(int(entry & 15));
        const unsigned symbol = entry >> 4;
        unsigned repeat = 1, value = symbol;
        if (symbol == 16) {
            if (n == 0)
                return false;
            repeat = 3 + bits.take(2), value = lengths[n - 1];
        } else if (symbol == 17) {
            repeat = 3 + bits.take(3), value = 0;
        } else if (symbol == 18) {
            repeat = 11 + bits.take(7), value = 0;
        }
        if (n + repeat > all)
            return false;
        std::fill_n(lengths + n, repeat, std::uint8_t(value));
        n += repeat;
    }
    if (bits.over || lengths[256] == 0 || !complete(lengths, literals, 15))
        return false;
    const auto distanceCodes = std::count_if(lengths + literals, lengths + all, [](std::uint8_t l) { return l != 0; });
    return distanceCodes <= 1 || complete(lengths + literals, distances, 15);
}

// Whether the data inflates soundly for a while from bit `at` of the search bytes: a cheap test
// before a candidate costs a walk through its chunk.
bool inflatesFrom(std::span<const std::uint8_t> data, std::uint64_t at)
{
    constexpr std::size_t kTrial = 64 * 1024;
    const std::unique_ptr<MidStreamInflater> trial = MakeMidStreamInflater(int(at % 8), 16 * kTrial);
    const std::span<const std::uint8_t> in = data.subspan(std::size_t(at / 8), std::min<std::size_t>(kTrial, data.size() - at / 8));
    std::vector<std::uint8_t> out(kTrial);
    return trial->inflate(in.data(), in.size(), out.data(), out.size()).status != Inflater::Status::Damaged;
}

} // namespace

std::uint64_t NextBlockHeader(std::span<const std::uint8_t> data, std::uint64_t from, const std::atomic<bool> &stop)
{
    const std::uint64_t end = 8 * data.size();
    std::uint64_t low = wordAt(data, from / 8), high = wordAt(data, from / 8 + 8); // 16 bytes from bit / 8 on
    for (std::uint64_t bit = from; bit < end; ++bit) {
        if (bit % 4096 == 0 && stop.load(std::memory_order_relaxed))
            return end;
        if (bit % 8 == 0 && bit != from)
            low = wordAt(data, bit / 8), high = wordAt(data, bit / 8 + 8);
        const bool first = bit / 8 + 16 <= data.size(); // else the whole look alone decides
        if ((!first || mayStartBlock(low, high, unsigned(bit % 8))) && blockHeaderAt(data, bit) && inflatesFrom(data, bit))
            return bit;
    }
    return end;
}

} // namespace velmora::photo::png
