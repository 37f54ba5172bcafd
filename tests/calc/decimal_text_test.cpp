/*
 * Checks the conversions between text and Extended numbers in both directions, plus integer text
 * and truncation. Reading cases go through two helpers that compare results exactly and pin the
 * error message; most writing cases are rows of a table. Limits such as 1e4932 and 1e-4950 belong
 * to the 80-bit extended format, so the literals need a long double of that range and precision.
 */
#include "decimal_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace velmora {
namespace {

// The decimal separator comes first, then the grouping one.
const Separators kPoint{U'.', U','};
const Separators kCommaNbsp{U',', U'\u00a0'};
const Separators kCommaSpace{U',', U' '};
const Separators kCommaOnly{U',', U','};

// The sign bit is compared apart because -0 and 0 count as equal. A throw ends the helper at once,
// so the starting 0 is not then compared as a result.
void expectRead(const std::string &text, Extended expected, const Separators &seps = kPoint)
{
    SCOPED_TRACE("text: \"" + text + "\"");
    Extended value = 0;
    ASSERT_NO_THROW(value = TextToDecimal(text, seps));
    EXPECT_EQ(value, expected);
    EXPECT_EQ(value.signBit(), expected.signBit());
}

// The message must quote the text as given, outer blanks included. An exception of an unrelated
// type is not caught here and fails the test.
void expectRejected(const std::string &text, const Separators &seps = kPoint)
{
    SCOPED_TRACE("text: \"" + text + "\"");
    try {
        TextToDecimal(text, seps);
        ADD_FAILURE() << "accepted";
    } catch (const EConvertError &e) {
        EXPECT_EQ(e.message(), "\"" + text + "\" is an invalid float");
    }
}

TEST(TextToDecimal, ReadsNumberForms)
{
    expectRead(" 300 ", 300);
    expectRead("\t300\r\n", 300);
    expectRead("+300", 300);
    expectRead("3e2", 300);
    expectRead("300.", 300);
    expectRead(".5", 0.5L);
    expectRead("-.5e1", -5);
    expectRead("1E+0003", 1000);
    expectRead("2.54", 2.54L);
    expectRead("0.1", 0.1L);
    expectRead("17.3397333333333", 17.3397333333333L);
    expectRead("123456789012345678", 123456789012345678.0L);
    expectRead("-0", -0.0L);
    expectRead("0e999", 0);
    expectRead("1e-4950", 1e-4950L);
    expectRead("1e-5000", 0);
}

TEST(TextToDecimal, RejectsWhatIsNotANumber)
{
    // Hexadecimal, inf and nan would pass the C library's strtold, but must fail here. The \xff
    // and 1\xd0 cases are broken UTF-8.
    for (const char *text : {"", "abc", "1 000", "1,5", "2,048", "$1F", "0x1F", "inf", "nan", "1e",
                             "1e+", "+", ".", "1e3.5", "--1", "+-1", "1..2", "1.2.3", " ", "1e 3",
                             "1_000", "\xff", "1\xd0", "e5", "5e-", "1d3"})
        expectRejected(text);
}

TEST(TextToDecimal, CommaLocale)
{
    // A locale without a grouping symbol falls back to "," for it, the decimal separator itself,
    // which must then not reject the decimal comma.
    for (const Separators &seps : {kCommaNbsp, kCommaOnly}) {
        SCOPED_TRACE(seps == kCommaOnly ? "no grouping symbol" : "no-break space grouping");
        expectRead("72,5", 72.5L, seps);
        expectRead("2,048", 2.048L, seps);
        expectRead(" 300 ", 300, seps);
        for (const char *text : {"2.54", "300.", "1,2,3", "1\u00a0000", "1\u00a0"})
            expectRejected(text, seps);
    }
}

TEST(TextToDecimal, BlankThousandsSeparatorRejectsOuterBlanks)
{
    // The separator check comes before trimming, so a plain-space grouping symbol rejects it.
    expectRejected(" 300", kCommaSpace);
    expectRejected("300 ", kCommaSpace);
    expectRead("\t300\t", 300, kCommaSpace);
}

TEST(TextToDecimal, LengthLimitAppliesAfterTrimming)
{
    // This is 255 characters, the most allowed once blanks are gone; one more zero is rejected
    // though the value is still 7. The 10000 nines are refused as invalid, not as an overflow.
    const std::string longest = std::string(254, '0') + "7";
    expectRead("  " + longest + "  ", 7);
    expectRejected("0" + longest);
    expectRejected(std::string(10000, '9'));
}

TEST(TextToDecimal, OverflowAndUnderflow)
{
    EXPECT_THROW(TextToDecimal("1e5000", kPoint), EOverflow);
    EXPECT_THROW(TextToDecimal("-1e5000", kPoint), EOverflow);
    // An exponent past 64 bits must still count as huge rather than wrap round to something small.
    EXPECT_THROW(TextToDecimal("1e99999999999999999999", kPoint), EOverflow);
    EXPECT_NO_THROW(TextToDecimal("1e4932", kPoint));
    EXPECT_THROW(TextToDecimal("2e4932", kPoint), EOverflow);
    // The power of ten for the tiniest texts is itself out of range.
    EXPECT_THROW(TextToDecimal("1e-99999", kPoint), EOverflow);
    // The smallest step is about 3.65e-4951 and 1.1e-4950 is 3.02 of them, so it rounds to 3.
    expectRead("1.1e-4950", std::numeric_limits<Extended>::denorm_min() * 3);
}

// After 20 digits the value has rounded from ...69073 to ...69072. Times ten that is ...690720,
// halfway between neighbours 64 apart; it goes to the even one, ...690688, and adding 6 does not
// move it.
TEST(TextToDecimal, TakesDigitsInOneByOne)
{
    // Past 19 digits each step rounds: one rounding of the whole text would give ...690752.
    expectRead("912415868344978690736", 912415868344978690688.0L);
}

struct Written {
    Extended figure;
    const char *text;
};

void PrintTo(const Written &w, std::ostream *os) { *os << '"' << w.text << '"'; }

class DecimalToTextExtended : public testing::TestWithParam<Written> {};

TEST_P(DecimalToTextExtended, WritesGeneralForm)
{
    EXPECT_EQ(DecimalToText(GetParam().figure, kPoint), GetParam().text);
}

// At the large end the form follows the value before it is rounded to 15 digits: 1e15 is written
// 1E15, while 999999999999999.6 is still below it and rounds up in plain form. At the small end
// 0.00001 is plain and 0.000001 takes an exponent. Negative zero loses its sign.
INSTANTIATE_TEST_SUITE_P(
    Table, DecimalToTextExtended,
    testing::Values(Written{0.0L, "0"}, Written{-0.0L, "0"}, Written{std::trunc(-0.5L), "0"},
                    Written{1e15L, "1E15"}, Written{999999999999999.6L, "1000000000000000"},
                    Written{100000000000000.0L, "100000000000000"},
                    Written{100000000000000.5L, "100000000000001"}, Written{0.00001L, "0.00001"},
                    Written{0.000001L, "1E-6"}, Written{1.5e-7L, "1.5E-7"}, Written{1e100L, "1E100"},
                    Written{-2.5L, "-2.5"}, Written{9.99999999999999e-6L, "9.99999999999999E-6"},
                    Written{17.339733333333333333L, "17.3397333333333"}, Written{13.0048L, "13.0048"},
                    Written{0.846666666666666666L, "0.846666666666667"},
                    Written{123456789012345678901234.0L, "1.23456789012346E23"},
                    Written{std::numeric_limits<Extended>::max(), "1.18973149535723E4932"},
                    Written{-std::numeric_limits<Extended>::max(), "-1.18973149535723E4932"},
                    Written{std::numeric_limits<Extended>::denorm_min(), "3.64519953188247E-4951"},
                    Written{std::numeric_limits<Extended>::min(), "3.36210314311209E-4932"},
                    Written{0.99999999999999996L, "1"},
                    // Just below 1.000000000000005: the nudge lifts the fraction alone, not the 1.
                    Written{0x1.0000000000016848p+0L, "1"},
                    Written{1e-5L * 0.99999999999999996L, "0.00001"}));

TEST(DecimalToText, DoubleKindNudgesMore)
{
    EXPECT_EQ(DecimalToText(9.99999999999999e-6, kPoint), "9.99999999999999E-6");
    // The same digits as a double and, with the L suffix, as an Extended give different text: the
    // double is nudged further and reaches 0.00001.
    EXPECT_EQ(DecimalToText(9.999999999999994e-6, kPoint), "0.00001");
    EXPECT_EQ(DecimalToText(9.999999999999994e-6L, kPoint), "9.99999999999999E-6");
    EXPECT_EQ(DecimalToText(3.145728, kPoint), "3.145728");
    EXPECT_EQ(DecimalToText(1.0000000000000049, kPoint), "1");
    EXPECT_EQ(DecimalToText(1e-6, kPoint), "1E-6");
    EXPECT_EQ(DecimalToText(600.0, kPoint), "600");
}

TEST(DecimalToText, UsesTheDecimalSeparator)
{
    EXPECT_EQ(DecimalToText(17.339733333333333333L, kCommaNbsp), "17,3397333333333");
    EXPECT_EQ(DecimalToText(1.5e-7L, kCommaNbsp), "1,5E-7");
    EXPECT_EQ(DecimalToText(3.145728, Separators{U'\u066b', U'\u066c'}), "3\u066b145728");
}

TEST(DecimalToText, ReadsBackWhatItWrites)
{
    // Texts are compared, not numbers, since 15 written digits need not give the same Extended
    // back.
    for (Extended x : {17.3397333333333L, 0.846666666666667L, 1.23456789012346e23L, 1.5e-7L, 12.0L}) {
        const std::string text = DecimalToText(x, kCommaNbsp);
        EXPECT_EQ(DecimalToText(TextToDecimal(text, kCommaNbsp), kCommaNbsp), text);
    }
}

TEST(IntegerToText, PlainDigits)
{
    EXPECT_EQ(IntegerToText(0), "0");
    EXPECT_EQ(IntegerToText(4000), "4000");
    EXPECT_EQ(IntegerToText(-2048), "-2048");
    // The smallest value has no positive counterpart in 32 bits, so negating it first would
    // overflow.
    EXPECT_EQ(IntegerToText(std::numeric_limits<std::int32_t>::min()), "-2147483648");
    EXPECT_EQ(IntegerToText(std::numeric_limits<std::int32_t>::max()), "2147483647");
}

TEST(WholePart, CutsTowardZeroKeepingTheSign)
{
    EXPECT_EQ(WholePart(17.34L), 17);
    EXPECT_EQ(WholePart(-17.3L), -17);
    EXPECT_EQ(WholePart(-0.08L), 0);
    // -0.08 is cut to negative zero, which equals 0, so only the sign bit shows that the sign is
    // kept; DecimalToText then drops it.
    EXPECT_TRUE(WholePart(-0.08L).signBit());
    EXPECT_EQ(DecimalToText(WholePart(-0.08L), kPoint), "0");
}

} // namespace
} // namespace velmora
