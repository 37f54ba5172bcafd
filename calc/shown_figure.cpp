#include "shown_figure.h"

#include <cmath>
#include <compare>
#include <vector>

namespace velmora::detail {

namespace {

// Just enough of an unsigned big integer to divide one exact binary value by a power of ten.
class BigNat {
public:
    explicit BigNat(std::uint64_t v)
    {
        for (; v; v >>= 32)
            m_limbs.push_back(static_cast<std::uint32_t>(v));
    }

    void multiply(std::uint32_t factor)
    {
        std::uint64_t carry = 0;
        for (std::uint32_t &limb : m_limbs) {
            const std::uint64_t t = std::uint64_t{limb} * factor + carry;
            limb = static_cast<std::uint32_t>(t);
            carry = t >> 32;
        }
        if (carry)
            m_limbs.push_back(static_cast<std::uint32_t>(carry));
    }

    void multiplyByPowerOfTen(int n)
    {
        for (; n >= 9; n -= 9)
            multiply(1000000000u);
        for (; n > 0; --n)
            multiply(10u);
    }

    void shiftLeft(int bits)
    {
        if (m_limbs.empty())
            return;
        const auto whole = static_cast<size_t>(bits / 32);
        const int part = bits % 32;
        if (part) {
            std::uint32_t carry = 0;
            for (std::uint32_t &limb : m_limbs) {
                const std::uint32_t next = limb >> (32 - part);
                limb = (limb << part) | carry;
                carry = next;
            }
            if (carry)
                m_limbs.push_back(carry);
        }
        m_limbs.insert(m_limbs.begin(), whole, 0u);
    }

    BigNat times(std::uint64_t factor) const
    {
        BigNat product = *this;
        BigNat high = *this;
        product.multiply(static_cast<std::uint32_t>(factor));
        high.multiply(static_cast<std::uint32_t>(factor >> 32));
        high.shiftLeft(32);
        product.add(high);
        return product;
    }

    void add(const BigNat &other)
    {
        if (m_limbs.size() < other.m_limbs.size())
            m_limbs.resize(other.m_limbs.size(), 0u);
        std::uint64_t carry = 0;
        for (size_t i = 0; i < m_limbs.size(); ++i) {
            const std::uint64_t t = std::uint64_t{m_limbs[i]}
                + (i < other.m_limbs.size() ? other.m_limbs[i] : 0u) + carry;
            m_limbs[i] = static_cast<std::uint32_t>(t);
            carry = t >> 32;
        }
        if (carry)
            m_limbs.push_back(static_cast<std::uint32_t>(carry));
    }

    friend std::strong_ordering operator<=>(const BigNat &a, const BigNat &b)
    {
        if (a.m_limbs.size() != b.m_limbs.size())
            return a.m_limbs.size() <=> b.m_limbs.size();
        for (size_t i = a.m_limbs.size(); i-- > 0;) {
            if (a.m_limbs[i] != b.m_limbs[i])
                return a.m_limbs[i] <=> b.m_limbs[i];
        }
        return std::strong_ordering::equal;
    }

private:
    std::vector<std::uint32_t> m_limbs; // least significant first, no leading zero limbs
};

constexpr std::uint64_t kTenTo14 = 100000000000000ull;
constexpr std::uint64_t kTenTo15 = 1000000000000000ull;
constexpr int kQuotientBits = 62;

// floor(m * 2^q * 10^s) when it is below 2^62, and whether the rest is at least one half.
struct Scaled {
    bool tooLarge = false;
    std::uint64_t floor = 0;
    bool halfOrMore = false;
};

Scaled scale(std::uint64_t m, int q, int s)
{
    BigNat num(m);
    BigNat den(1);
    if (q >= 0)
        num.shiftLeft(q);
    else
        den.shiftLeft(-q);
    if (s >= 0)
        num.multiplyByPowerOfTen(s);
    else
        den.multiplyByPowerOfTen(-s);

    BigNat limit = den;
    limit.shiftLeft(kQuotientBits);
    if (num >= limit)
        return Scaled{true, 0, false};

    // The largest d with d * den <= num, found bit by bit from the top.
    std::uint64_t d = 0;
    for (int bit = kQuotientBits - 1; bit >= 0; --bit) {
        const std::uint64_t trial = d | (std::uint64_t{1} << bit);
        if (den.times(trial) <= num)
            d = trial;
    }
    // rest >= den / 2  <=>  2 * num >= (2 * d + 1) * den
    BigNat twiceNum = num;
    twiceNum.shiftLeft(1);
    return Scaled{false, d, twiceNum >= den.times(2 * d + 1)};
}

// The nudge lifts a figure stored a hair below a short decimal (17.34 held as 17.3399…)
// so that it reads as the decimal the user expects.
Extended nudged(Extended a, Held held)
{
    // 1.0842021725E-19 and 2.2204460493E-16, each rounded once to extended.
    constexpr Extended kExtendedEpsilon = Extended::FromBits(0x3FC0, 0x800000000759A1CEull);
    constexpr Extended kDoubleEpsilon = Extended::FromBits(0x3FCB, 0x800000000C4D485Bull);
    const Extended epsilon = held == Held::Extended ? kExtendedEpsilon : kDoubleEpsilon;
    if (a < 1)
        return a + a * epsilon;
    const Extended whole = Truncated(a);
    const Extended fraction = a - whole;
    const Extended fractionNudged = fraction + fraction * epsilon;
    return whole + fractionNudged;
}

} // namespace

ShownFigure ShowFigure(Extended x, Held held)
{
    ShownFigure shown;
    if (x == 0)
        return shown;
    shown.negative = x.signBit();
    const Extended::Binary a = nudged(x.magnitude(), held).binary();
    const std::uint64_t m = a.significand;
    const int q = a.exponent;

    // A first guess at the decimal exponent; the loop below settles it exactly.
    constexpr double kLog10Of2 = 0.301029995663981195;
    int exponent = static_cast<int>(std::floor(std::log10(static_cast<double>(m)) + q * kLog10Of2));
    Scaled scaled;
    for (int attempt = 0; attempt < 8; ++attempt) {
        scaled = scale(m, q, 14 - exponent);
        if (scaled.tooLarge || scaled.floor >= kTenTo15)
            ++exponent;
        else if (scaled.floor < kTenTo14)
            --exponent;
        else
            break;
    }
    shown.digits = scaled.floor + (scaled.halfOrMore ? 1 : 0);
    shown.count = 15;
    if (shown.digits == kTenTo15) {
        shown.count = 16;
        ++exponent;
    }
    shown.exponent = exponent;
    return shown;
}

Extended WholePartAsShown(Extended x)
{
    const ShownFigure shown = ShowFigure(x, Held::Extended);
    // Past the fixed form the shown figure is whole already and reads the same as the cut one.
    if (shown.count == 0 || shown.exponent >= shown.count)
        return Truncated(x);
    if (shown.exponent < 0)
        return x.signBit() ? -Extended() : Extended();
    std::uint64_t whole = shown.digits;
    for (int k = shown.count - 1 - shown.exponent; k > 0; --k)
        whole /= 10;
    const auto value = static_cast<Extended>(whole);
    return shown.negative ? -value : value;
}

} // namespace velmora::detail
