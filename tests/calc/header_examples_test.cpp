// The worked examples in the calculation's headers, checked so they stay true.
#include "decimal_text.h"
#include "print_size.h"
#include "separators.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>

namespace velmora {
namespace {

// The first symbol is the decimal mark, so "72,5" is a number under kComma, while "1,5" is an
// error under kPoint.
const Separators kPoint{U'.', U','};
const Separators kComma{U',', U'\u00a0'};

TEST(HeaderExamples, Separators)
{
    EXPECT_EQ(SeparatorsFromSymbols(",", "\u00a0"), kComma);
    EXPECT_EQ(SeparatorsFromSymbols(".", ""), kPoint);
}

TEST(HeaderExamples, Extended)
{
    EXPECT_THROW(Divide(5, 0), EDivByZero);
    EXPECT_THROW(Divide(0, 0), EInvalidOp);
    EXPECT_EQ(Divide(1, 4), 0.25L);
    EXPECT_THROW(RoundToDouble(1e400L), EOverflow);
    EXPECT_EQ(RoundToDouble(1e-400L), 0.0);

    const Extended third = Divide(1, 3);
    // The bits of 1/3 repeat 1010 past the 64th, which is more than half a step, so the last digit
    // rounds up from A to B.
    EXPECT_EQ(third, Extended::FromBits(0x3FFD, 0xAAAAAAAAAAAAAAABull));
    // The printed significand is a whole number, so its power of two is the unbiased exponent less
    // 63: 0x3FFD - 0x3FFF - 63 = -65.
    EXPECT_EQ((std::ostringstream() << third).str(), "0xAAAAAAAAAAAAAAABp-65");
    EXPECT_EQ((std::ostringstream() << Extended(-3)).str(), "-0xC000000000000000p-62");
    const Extended twoToMinus64 = Extended::FromBits(0x3FBF, 1ull << 63);
    EXPECT_EQ((std::ostringstream() << twoToMinus64).str(), "0x8000000000000000p-127");
    // The step above 1 is 2^-63, so adding 2^-64 is an exact tie and goes to the even significand,
    // which is 1 itself.
    EXPECT_EQ(Extended(1) + twoToMinus64, 1);
    EXPECT_EQ(std::numeric_limits<Extended>::denorm_min() / 2, 0);
    EXPECT_THROW(std::numeric_limits<Extended>::max() * 2, EOverflow);
    // The left side was first rounded to a double's 53 bits, and widening it does not bring the
    // lost bits back.
    EXPECT_NE(Extended(0.1), 0.1L);
    // Negative zero equals 0, so the comparison alone would not notice a lost sign.
    EXPECT_TRUE(Truncated(-0.5).signBit());
    EXPECT_EQ(Truncated(-0.5), 0);
    EXPECT_EQ(Extended::FromBits(0x3FFF, 1ull << 63), 1);
}

TEST(HeaderExamples, DecimalText)
{
    EXPECT_EQ(TextToDecimal(" 300 ", kPoint), 300);
    EXPECT_EQ(TextToDecimal("-.5e1", kPoint), -5);
    EXPECT_EQ(TextToDecimal("72,5", kComma), 72.5L);
    EXPECT_THROW(TextToDecimal("1,5", kPoint), EConvertError);
    EXPECT_THROW(TextToDecimal("1e5000", kPoint), EOverflow);
    EXPECT_EQ(DecimalToText(17.339733333333333333L, kPoint), "17.3397333333333");
    // Fifteen digits round this to the same 1 and zeros as 1e15 below, yet it is written out in
    // full: the value before rounding picks the notation.
    EXPECT_EQ(DecimalToText(999999999999999.6L, kPoint), "1000000000000000");
    EXPECT_EQ(DecimalToText(1e15L, kPoint), "1E15");
    EXPECT_EQ(DecimalToText(0.000001L, kPoint), "1E-6");
    EXPECT_EQ(DecimalToText(3.145728, kComma), "3,145728");
    EXPECT_EQ(IntegerToText(-2048), "-2048");
    EXPECT_EQ(IntegerToText(4000), "4000");
    EXPECT_EQ(WholePart(17.34L), 17);
    EXPECT_EQ(WholePart(-17.3L), -17);
    EXPECT_TRUE(WholePart(-0.08L).signBit());
}

TEST(HeaderExamples, PrintSize)
{
    const PrintSizeReport initial = ComputePrintSizeReport("300", "2048", "1536", kPoint);
    EXPECT_EQ(initial.sizeLine, "Размер печатаемого снимка: 17 см x 13 см");
    EXPECT_EQ(initial.preciseLine, "Точнее: 17.3397333333333 см x 13.0048 см");
    EXPECT_EQ(initial.doubleResolutionLine, "Размер снимка при dpi 600 составит: 8 см x 6 см");
    EXPECT_EQ(initial.megapixelCaption, "  Мегапиксели: 3.145728");

    const PrintSizeReport exact = ComputePrintSizeReport("127", "350", "350", kPoint);
    EXPECT_EQ(exact.sizeLine, "Размер печатаемого снимка: 7 см x 7 см");
    EXPECT_EQ(exact.preciseLine, "Точнее: 7 см x 7 см");
    // At the doubled 254 dpi the side is 3.5 cm, which is cut to 3.
    EXPECT_EQ(exact.doubleResolutionLine, "Размер снимка при dpi 254 составит: 3 см x 3 см");
    EXPECT_EQ(exact.megapixelCaption, "  Мегапиксели: 0.1225");

    EXPECT_THROW(ComputePrintSizeReport("0", "2048", "1536", kPoint), EDivByZero);
    EXPECT_EQ(MegapixelCaption("2048", "1536", kComma), "  Мегапиксели: 3,145728");
    EXPECT_EQ(MegapixelCaption("1", "1", kPoint), "  Мегапиксели: 1E-6");
}

} // namespace
} // namespace velmora
