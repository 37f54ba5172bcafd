#include "extended.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <ostream>

namespace velmora {

namespace {

using Wide = unsigned __int128;

constexpr int kBias = 16383;
constexpr int kMaxBiased = 0x7FFE;
// The weight of the last significand bit of every denormal (and of the smallest normals).
constexpr int kMinExponent = 1 - kBias - 63;
// The same for double: 53 significant bits, last bit of a denormal worth 2^-1074.
constexpr int kDoubleBits = 53;
constexpr int kDoubleMinExponent = -1074;

int bitLength(Wide m)
{
    const auto high = static_cast<std::uint64_t>(m >> 64);
    return high ? 128 - std::countl_zero(high) : 64 - std::countl_zero(static_cast<std::uint64_t>(m));
}

// |x| = significand * 2^exponent.
struct Parts {
    bool negative = false;
    std::uint64_t significand = 0;
    int exponent = 0;
};

Parts partsOf(Extended x)
{
    const int biased = x.signExponent() & 0x7FFF;
    return Parts{x.signBit(), x.significand(), std::max(biased, 1) - kBias - 63};
}

// A value m * 2^exponent (plus a hair when `inexact`) rounded once, ties to even, to `bits`
// significant bits, no bit worth less than 2^minExponent. When inexact, m has 66 bits or
// more, so the hair lies below the rounding bit.
Parts roundToBits(Wide m, int exponent, bool inexact, int bits, int minExponent)
{
    if (m == 0)
        return Parts{false, 0, minExponent};
    const int shift = std::max(bitLength(m) - bits, minExponent - exponent);
    if (shift <= 0)
        return Parts{false, static_cast<std::uint64_t>(m) << -shift, exponent + shift};

    Wide q = shift >= 128 ? 0 : m >> shift;
    const bool half = shift <= 128 && ((m >> (shift - 1)) & 1) != 0;
    const Wide below = shift <= 128 ? m & ((Wide{1} << (shift - 1)) - 1) : m;
    if (half && (below != 0 || inexact || (q & 1) != 0))
        ++q;
    exponent += shift;
    if (q >> bits) { // rounded up into one more bit
        q >>= 1;
        ++exponent;
    }
    return Parts{false, static_cast<std::uint64_t>(q), exponent};
}

Extended signedZero(bool negative) { return Extended::FromBits(negative ? 0x8000 : 0, 0); }

// The nearest extended to (-1)^negative * m * 2^exponent; EOverflow past the largest.
Extended pack(bool negative, Wide m, int exponent, bool inexact)
{
    const Parts r = roundToBits(m, exponent, inexact, 64, kMinExponent);
    if (r.significand == 0)
        return signedZero(negative);
    int biased = 0; // a denormal
    if (r.significand >> 63) {
        biased = r.exponent + kBias + 63;
        if (biased > kMaxBiased)
            throw EOverflow();
    }
    return Extended::FromBits(static_cast<std::uint16_t>((negative ? 0x8000 : 0) | biased), r.significand);
}

// Orders magnitudes: exponent first, then significand.
Wide magnitudeKey(Extended x) { return (Wide{x.signExponent() & 0x7FFFu} << 64) | x.significand(); }

} // namespace

Extended Extended::fromInteger(bool negative, std::uint64_t magnitude)
{
    return magnitude == 0 ? Extended() : pack(negative, magnitude, 0, false);
}

Extended::Extended(double x)
{
    const auto bits = std::bit_cast<std::uint64_t>(x);
    const bool negative = (bits >> 63) != 0;
    const int biased = static_cast<int>((bits >> 52) & 0x7FF);
    const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
    if (biased == 0x7FF)
        throw EInvalidOp(); // nothing in the program holds an inf or a NaN
    if (biased == 0)
        *this = fraction == 0 ? signedZero(negative) : pack(negative, fraction, kDoubleMinExponent, false);
    else
        *this = pack(negative, fraction | (std::uint64_t{1} << 52), biased - 1075, false);
}

Extended::Extended(long double x)
{
#if (defined(__x86_64__) || defined(__i386__)) && LDBL_MANT_DIG == 64
    std::memcpy(&m_significand, &x, sizeof m_significand);
    std::memcpy(&m_signExponent, reinterpret_cast<const char *>(&x) + 8, sizeof m_signExponent);
#else
    if (!std::isfinite(x))
        throw EInvalidOp();
    if (x == 0) {
        *this = signedZero(std::signbit(x));
        return;
    }
    // Two 64-bit pieces of the significand and whether anything is left below them.
    int exponent = 0;
    long double rest = std::ldexp(std::frexp(std::fabs(x), &exponent), 64);
    const auto high = static_cast<std::uint64_t>(rest);
    rest = std::ldexp(rest - static_cast<long double>(high), 64);
    const auto low = static_cast<std::uint64_t>(rest);
    rest -= static_cast<long double>(low);
    *this = pack(std::signbit(x), (Wide{high} << 64) | low, exponent - 128, rest != 0);
#endif
}

Extended::Binary Extended::binary() const
{
    const Parts p = partsOf(*this);
    return Binary{p.significand, p.exponent};
}

Extended operator+(Extended a, Extended b)
{
    if (b.isZero())
        return a.isZero() ? signedZero(a.signBit() && b.signBit()) : a;
    if (a.isZero())
        return b;
    if (magnitudeKey(a) < magnitudeKey(b))
        std::swap(a, b);
    const Parts x = partsOf(a);
    const Parts y = partsOf(b);
    // 62 spare bits below the larger significand; what the smaller loses beyond them only
    // decides the rounding, and a sticky bit stands for it.
    const int distance = x.exponent - y.exponent;
    Wide smaller = 0;
    bool inexact = false;
    if (distance <= 62) {
        smaller = Wide{y.significand} << (62 - distance);
    } else if (distance - 62 < 64) {
        smaller = y.significand >> (distance - 62);
        inexact = (smaller << (distance - 62)) != y.significand;
    } else {
        inexact = true;
    }
    const Wide larger = Wide{x.significand} << 62;
    const bool subtract = a.signBit() != b.signBit();
    // Less a hair is less one unit plus the hair's complement: still strictly between.
    const Wide m = subtract ? larger - smaller - (inexact ? 1 : 0) : larger + smaller;
    if (m == 0)
        return Extended(); // exact cancellation gives +0
    return pack(a.signBit(), m, x.exponent - 62, inexact);
}

Extended operator*(Extended a, Extended b)
{
    const bool negative = a.signBit() != b.signBit();
    if (a.isZero() || b.isZero())
        return signedZero(negative);
    const Parts x = partsOf(a);
    const Parts y = partsOf(b);
    return pack(negative, Wide{x.significand} * y.significand, x.exponent + y.exponent, false);
}

Extended operator/(Extended a, Extended b)
{
    if (b.isZero()) {
        if (a.isZero())
            throw EInvalidOp();
        throw EDivByZero();
    }
    const bool negative = a.signBit() != b.signBit();
    if (a.isZero())
        return signedZero(negative);
    Parts x = partsOf(a);
    Parts y = partsOf(b);
    for (Parts *p : {&x, &y}) { // denormals brought to a leading 1
        const int lead = std::countl_zero(p->significand);
        p->significand <<= lead;
        p->exponent -= lead;
    }
    // 64 to 65 quotient bits, then two more: 66 or more, the remainder as the sticky bit.
    const Wide numerator = Wide{x.significand} << 64;
    Wide q = numerator / y.significand;
    Wide r = numerator % y.significand;
    q = (q << 2) | ((r << 2) / y.significand);
    r = (r << 2) % y.significand;
    return pack(negative, q, x.exponent - y.exponent - 66, r != 0);
}

std::strong_ordering operator<=>(Extended a, Extended b)
{
    const Wide ka = magnitudeKey(a);
    const Wide kb = magnitudeKey(b);
    const bool aNegative = a.signBit() && ka != 0;
    const bool bNegative = b.signBit() && kb != 0;
    if (aNegative != bNegative)
        return aNegative ? std::strong_ordering::less : std::strong_ordering::greater;
    if (ka == kb)
        return std::strong_ordering::equal;
    return (ka < kb) != aNegative ? std::strong_ordering::less : std::strong_ordering::greater;
}

Extended Truncated(Extended x)
{
    const Parts p = partsOf(x);
    if (x.isZero() || p.exponent >= 0)
        return x;
    if (p.exponent <= -64)
        return signedZero(x.signBit());
    const std::uint64_t whole = p.significand & ~((std::uint64_t{1} << -p.exponent) - 1);
    return whole == 0 ? signedZero(x.signBit()) : Extended::FromBits(x.signExponent(), whole);
}

double Extended::toDouble() const
{
    const Parts p = partsOf(*this);
    const Parts r = roundToBits(p.significand, p.exponent, false, kDoubleBits, kDoubleMinExponent);
    std::uint64_t bits = 0;
    if (r.significand >> (kDoubleBits - 1)) {
        if (r.exponent > 1024 - kDoubleBits)
            throw EOverflow();
        bits = (static_cast<std::uint64_t>(r.exponent + 1075) << 52)
            | (r.significand & ((std::uint64_t{1} << 52) - 1));
    } else {
        bits = r.significand; // a denormal or zero
    }
    return std::bit_cast<double>(bits | (signBit() ? std::uint64_t{1} << 63 : 0));
}

std::ostream &operator<<(std::ostream &out, Extended x)
{
    const Extended::Binary b = x.binary();
    out << (x.signBit() ? "-" : "");
    if (x.isZero())
        return out << '0';
    const auto flags = out.flags();
    out << "0x" << std::hex << std::uppercase << b.significand << std::dec << 'p' << b.exponent;
    out.flags(flags);
    return out;
}

Extended Divide(Extended a, Extended b) { return a / b; }

Extended Multiply(Extended a, Extended b) { return a * b; }

double RoundToDouble(Extended x) { return x.toDouble(); }

} // namespace velmora
