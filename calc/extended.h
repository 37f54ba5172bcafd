// Extended arithmetic with faults raised, never left behind as inf or NaN.
//
// Extended is the 80-bit extended format of the x87: a sign, a 15-bit exponent and a 64-bit
// significand with its leading bit explicit, denormals below 2^-16382. It is done in integers,
// so every CPU gives the x87's bits: each operation rounds once, to nearest, ties to even.
// Underflow and inexact results pass silently: a result too small becomes a denormal or zero
// with the sign it would have had. Overflow raises EOverflow, x / 0 EDivByZero, 0 / 0
// EInvalidOp; no value is ever infinite or NaN.
//   Divide(1, 3)                          -> 0xAAAAAAAAAAAAAAABp-65 (last bit rounded up)
//   1 + 0x8000000000000000p-127 (2^-64)   -> 1 (a tie: kept on the even side)
//   numeric_limits<Extended>::denorm_min() / 2 -> 0 (a tie: the even side is zero)
//   numeric_limits<Extended>::max() * 2   -> EOverflow
//   Extended(0.1) != 0.1L (the double is taken exactly);  Truncated(-0.5) -> -0
#pragma once

#include "failures.h"

#include <compare>
#include <concepts>
#include <cstdint>
#include <iosfwd>
#include <limits>

namespace velmora {

class Extended {
public:
    constexpr Extended() = default;
    // Integers and doubles are taken exactly.
    template <std::integral Integer>
    Extended(Integer n) : Extended(fromInteger(n < 0, magnitudeOf(n))) {}
    Extended(double x);
    // A long double is taken bit for bit where it is the x87 format, otherwise rounded once.
    Extended(long double x);

    // The x87 layout: bit 15 of signExponent is the sign, bits 0-14 the biased exponent
    // (0 for zero and denormals); the significand's top bit is set exactly when the
    // exponent is not 0.  FromBits(0x3FFF, 1ull << 63) -> 1.
    static constexpr Extended FromBits(std::uint16_t signExponent, std::uint64_t significand)
    {
        Extended x;
        x.m_signExponent = signExponent;
        x.m_significand = significand;
        return x;
    }
    constexpr std::uint16_t signExponent() const { return m_signExponent; }
    constexpr std::uint64_t significand() const { return m_significand; }

    // |x| = significand * 2^exponent exactly; the significand is 0 for a zero.
    struct Binary {
        std::uint64_t significand = 0;
        int exponent = 0;
    };
    Binary binary() const;

    bool signBit() const { return (m_signExponent & 0x8000) != 0; }
    bool isZero() const { return m_significand == 0; }
    Extended magnitude() const { return FromBits(m_signExponent & 0x7FFF, m_significand); }
    Extended operator-() const { return FromBits(m_signExponent ^ 0x8000, m_significand); }

    friend Extended operator+(Extended a, Extended b);
    friend Extended operator-(Extended a, Extended b) { return a + -b; }
    friend Extended operator*(Extended a, Extended b);
    friend Extended operator/(Extended a, Extended b);
    // -0 == 0; the order is that of the numbers.
    friend bool operator==(Extended a, Extended b) { return (a <=> b) == 0; }
    friend std::strong_ordering operator<=>(Extended a, Extended b);

    // Cut toward zero; a zero result keeps the sign:  Truncated(-2.5) -> -2.
    friend Extended Truncated(Extended x);
    // Rounded once to the nearest double, denormals included; EOverflow past the double range.
    double toDouble() const;

private:
    template <typename Integer>
    static constexpr std::uint64_t magnitudeOf(Integer n)
    {
        const auto u = static_cast<std::uint64_t>(n);
        return n < 0 ? 0 - u : u;
    }
    static Extended fromInteger(bool negative, std::uint64_t magnitude);

    std::uint64_t m_significand = 0;
    std::uint16_t m_signExponent = 0;
};

Extended Truncated(Extended x);

// Shows the exact value as significand and power of two: "-0xC000000000000000p-62" for -3.
std::ostream &operator<<(std::ostream &out, Extended x);

// a / b. Raises EDivByZero for x / 0, EInvalidOp for 0 / 0, EOverflow past the range.
//   Divide(5, 0) -> EDivByZero;  Divide(0, 0) -> EInvalidOp;  Divide(1, 4) -> 0.25
Extended Divide(Extended a, Extended b);

// a * b. Raises EOverflow past the range.
Extended Multiply(Extended a, Extended b);

// x rounded to the nearest double. Raises EOverflow where the rounded value leaves the
// double range: RoundToDouble(1e400L) -> EOverflow; RoundToDouble(1e-400L) -> 0.
double RoundToDouble(Extended x);

} // namespace velmora

// The range of the format, for tests and for code that asks numeric_limits.
template <>
class std::numeric_limits<velmora::Extended> {
public:
    static constexpr bool is_specialized = true;
    static constexpr bool is_signed = true;
    static constexpr int digits = 64;
    static constexpr bool has_infinity = false;
    static constexpr bool has_quiet_NaN = false;
    static constexpr velmora::Extended max() { return velmora::Extended::FromBits(0x7FFE, ~0ull); }
    static constexpr velmora::Extended lowest() { return velmora::Extended::FromBits(0xFFFE, ~0ull); }
    static constexpr velmora::Extended min() { return velmora::Extended::FromBits(1, 1ull << 63); }
    static constexpr velmora::Extended denorm_min() { return velmora::Extended::FromBits(0, 1); }
};
