// The soft Extended against the x87 itself: random operations, weighted toward denormals, the
// ends of the range, ties and near-ties, must give the same bits or the same fault.
// Built only where long double is the x87's 80-bit format.
#include "decimal_text.h"
#include "x87_check.h"

#include <random>

namespace velmora {
namespace {

using namespace x87;

class Operands {
public:
    explicit Operands(std::uint64_t seed) : m_random(seed) {}

    int below(int n) { return static_cast<int>(m_random() % static_cast<std::uint64_t>(n)); }

    // Biased exponents crowd at the denormals, the smallest normals, the largest, and near 1.
    int exponent()
    {
        switch (below(6)) {
        case 0: return 1 + below(0x7FFE);
        case 1: return 0;
        case 2: return 1 + below(70);
        case 3: return 0x7FFE - below(70);
        default: return 0x3FFF - 80 + below(160);
        }
    }

    // Full random significands, short ones (exact products, ties), runs of ones or zeros at
    // the bottom (near-ties), one or two bits (a lone bit far below a tie), small integers.
    std::uint64_t significand(int biased)
    {
        std::uint64_t s = m_random();
        switch (below(5)) {
        case 0: break;
        case 1: s &= ~0ull << below(64); break;
        case 3: s = (1ull << below(64)) | (1ull << below(64)); break;
        case 2: s = below(2) ? s | ((1ull << below(40)) - 1) : s & (~0ull << below(40)); break;
        default: s = static_cast<std::uint64_t>(below(20)) << 60; break;
        }
        if (biased != 0)
            return s | (1ull << 63);
        return (s & ~(1ull << 63)) >> below(64);
    }

    Extended value(int biased)
    {
        const std::uint64_t s = significand(biased);
        if (s == 0 || below(50) == 0)
            return Extended::FromBits(static_cast<std::uint16_t>(below(2) << 15), 0);
        return Extended::FromBits(static_cast<std::uint16_t>((below(2) << 15) | biased), s);
    }
    Extended any() { return value(exponent()); }

    // An exponent a few steps from another, so that additions round at every distance.
    Extended near(Extended a, int spread)
    {
        const int biased = (a.signExponent() & 0x7FFF) - spread / 2 + below(spread);
        return value(std::clamp(biased, 0, 0x7FFE));
    }
    // An exponent that puts a product (or a quotient, sign = -1) at 1, at the overflow edge
    // or at the denormal edge.
    Extended partner(Extended a, int sign)
    {
        const int targets[] = {0, 16384, -16382 - 66};
        const int e = (a.signExponent() & 0x7FFF) - 0x3FFF;
        const int target = targets[below(3)] - below(4) + below(4);
        return value(std::clamp(0x3FFF + sign * (target - e), 0, 0x7FFE));
    }

private:
    std::mt19937_64 m_random;
};

Tally binaryOperations(char op, std::uint64_t seed)
{
    Operands operands(seed);
    Tally tally;
    for (int i = 0; i < kOperations; ++i) {
        const Extended a = operands.any();
        Extended b = operands.any();
        if (op != '+' && op != '-')
            b = operands.below(2) ? b : operands.partner(a, op == '*' ? 1 : -1);
        else if (operands.below(4) == 0) // just past the last bit: the sticky bit decides
            b = operands.value(std::max((a.signExponent() & 0x7FFF) - 62 - operands.below(5), 0));
        else if (operands.below(2) != 0)
            b = operands.near(a, 140);
        const long double x = hard(a);
        const long double y = hard(b);
        Outcome soft;
        long double v = 0;
        switch (op) {
        case '+': soft = outcome([&] { return a + b; }); v = x + y; break;
        case '-': soft = outcome([&] { return a - b; }); v = x - y; break;
        case '*': soft = outcome([&] { return Multiply(a, b); }); v = x * y; break;
        default: soft = outcome([&] { return Divide(a, b); }); v = x / y; break;
        }
        const char name[] = {op, 0};
        tally.check(soft, hardOutcome(v, op == '/' && y == 0), describe(name, a, b));
    }
    return tally;
}

void expectThorough(const Tally &tally)
{
    EXPECT_EQ(tally.mismatches, 0) << "of " << tally.operations;
    EXPECT_GE(tally.operations, kOperations);
    EXPECT_GT(tally.denormals, tally.operations / 1000);
}

TEST(ExtendedAgainstX87, Add) { expectThorough(binaryOperations('+', 1)); }
TEST(ExtendedAgainstX87, Subtract) { expectThorough(binaryOperations('-', 2)); }

TEST(ExtendedAgainstX87, MultiplyAndDivide)
{
    for (char op : {'*', '/'}) {
        const Tally tally = binaryOperations(op, op);
        expectThorough(tally);
        EXPECT_GT(tally.failures, tally.operations / 100) << "overflow edge not reached";
    }
}

TEST(ExtendedAgainstX87, CompareTruncateAndTakeApart)
{
    Operands operands(4);
    Tally tally;
    for (int i = 0; i < kOperations; ++i) {
        const Extended a = operands.value(operands.below(2) ? 0x3FFF - 2 + operands.below(70) : operands.exponent());
        const Extended b = operands.below(3) ? operands.near(a, 4) : (operands.below(2) ? a : -a);
        const long double x = hard(a);
        const long double y = hard(b);
        const int soft = a < b ? -1 : a == b ? 0 : 1;
        const int x87 = x < y ? -1 : x == y ? 0 : 1;
        tally.check(Outcome{0, 0, soft < 0 ? "<" : soft > 0 ? ">" : "="}, Outcome{0, 0, x87 < 0 ? "<" : x87 > 0 ? ">" : "="},
                    describe("<=>", a, b));
        tally.check(outcome([&] { return WholePart(a); }), hardOutcome(std::trunc(x), false),
                    describe("trunc", a, a));
        const Extended::Binary parts = a.binary();
        tally.check(outcome([&] { return Extended(std::ldexp(static_cast<long double>(parts.significand), parts.exponent)); }),
                    outcome([&] { return Extended(std::fabs(x)); }), describe("binary", a, a));
    }
    EXPECT_EQ(tally.mismatches, 0) << "of " << tally.operations;
}

TEST(ExtendedAgainstX87, ToAndFromDouble)
{
    Operands operands(5);
    Tally tally;
    for (int i = 0; i < kOperations; ++i) {
        // Around the double's overflow edge and its denormals.
        const int edges[] = {0x3FFF + 1023, 0x3FFF - 1022, 0x3FFF - 1074};
        const int biased = operands.below(2) ? edges[operands.below(3)] - 3 + operands.below(60) : operands.exponent();
        const Extended a = operands.value(biased);
        Outcome soft;
        try {
            soft.significand = std::bit_cast<std::uint64_t>(RoundToDouble(a));
        } catch (const EOverflow &) {
            soft.failure = "EOverflow";
        }
        const double x87 = static_cast<double>(hard(a));
        tally.check(soft, std::isinf(x87) ? Outcome{0, 0, "EOverflow"} : Outcome{0, std::bit_cast<std::uint64_t>(x87)},
                    describe("to double", a, a));

        const std::uint64_t bits = (operands.significand(1) & ((1ull << 52) - 1)) | std::uint64_t(operands.below(2047)) << 52
            | std::uint64_t(operands.below(2)) << 63;
        const double d = std::bit_cast<double>(operands.below(4) ? bits : bits & ~(0x7FFull << 52));
        tally.check(outcome([d] { return Extended(d); }), outcome([d] { return Extended(static_cast<long double>(d)); }),
                    [d] { return "from double " + std::to_string(d); });
    }
    EXPECT_EQ(tally.mismatches, 0) << "of " << tally.operations;
    EXPECT_GT(tally.failures, 1000);
}

// value * 10 + digit, each step rounded: how a text's digits are taken in.
TEST(ExtendedAgainstX87, DigitByDigit)
{
    Operands operands(6);
    Tally tally;
    while (tally.operations < kOperations) {
        Extended soft = 0;
        long double x87 = 0;
        const int length = 1 + operands.below(40);
        for (int i = 0; i < length; ++i) {
            const int digit = operands.below(3) ? operands.below(10) : (operands.below(2) ? 0 : 9);
            soft = soft * 10 + digit;
            x87 = x87 * 10 + digit;
            tally.check(outcome([soft] { return soft; }), hardOutcome(x87, false), [] { return "digit step"; });
        }
    }
    EXPECT_EQ(tally.mismatches, 0) << "of " << tally.operations;
}

// Whole texts read both ways: the digits, then the power of ten built by repeated products.
TEST(ExtendedAgainstX87, TextToDecimal)
{
    Operands operands(7);
    Tally tally;
    for (int i = 0; i < kOperations / 10; ++i) {
        std::string digits;
        const int length = 1 + operands.below(30);
        for (int k = 0; k < length; ++k)
            digits += static_cast<char>('0' + operands.below(10));
        const int exponent = operands.below(120) - 60;
        long double x87 = 0;
        for (char c : digits)
            x87 = x87 * 10 + (c - '0');
        long double power = 1;
        for (int k = 0; k < std::abs(exponent); ++k)
            power *= 10;
        x87 = exponent < 0 ? x87 / power : x87 * power;
        const std::string text = digits + "e" + std::to_string(exponent);
        tally.check(outcome([&] { return TextToDecimal(text, {U'.', U','}); }), hardOutcome(x87, false), [&] { return text; });
    }
    EXPECT_EQ(tally.mismatches, 0) << "of " << tally.operations;
}

// The calculation's constants, built without long double literals, are the literals' bits.
TEST(ExtendedAgainstX87, ConstantsOfTheCalculation)
{
    const auto same = [](Extended soft, long double x87) {
        return soft.signExponent() == Extended(x87).signExponent() && soft.significand() == Extended(x87).significand();
    };
    EXPECT_TRUE(same(Divide(254, 100), 2.54L));
    EXPECT_TRUE(same(Extended::FromBits(0x3FC0, 0x800000000759A1CEull), 1.0842021725E-19L)); // the nudges
    EXPECT_TRUE(same(Extended::FromBits(0x3FCB, 0x800000000C4D485Bull), 2.2204460493E-16L));
}

} // namespace
} // namespace velmora
