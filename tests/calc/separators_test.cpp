/*
 * Checks how decimal and grouping separators are chosen, first from symbol strings given directly,
 * then from the locale that LC_ALL names, and how number conversions use them. The locale tests
 * share one fixture because the environment and the C library's locale belong to the whole
 * process. Each sets LC_ALL before reading separators, then compares them or hands them to the
 * text conversions.
 */
#include "decimal_text.h"
#include "separators.h"

#include <gtest/gtest.h>

#include <locale.h>

#include <clocale>
#include <cstdlib>
#include <optional>
#include <string>

namespace velmora {
namespace {

TEST(SeparatorsFromSymbols, FirstCharacterWithFallBacks)
{
    struct Case {
        const char *decimal;
        const char *grouping;
        Separators expected;
    };
    // Three characters still give the first one, "abc" to 'a', but four give the fallback, "abcd"
    // to '.' and "wxyz" to ','. The two sides fall back separately, so "," with an empty grouping
    // ends with a comma for both.
    const Case cases[] = {
        {".", ",", {U'.', U','}},
        {",", "\u00a0", {U',', U'\u00a0'}},
        {",", "\u202f", {U',', U'\u202f'}},
        {"", "", {U'.', U','}},
        {",", "", {U',', U','}},
        {"abc", "xyz", {U'a', U'x'}},
        {"abcd", "wxyz", {U'.', U','}},
        {"\u066b", "\u066c", {U'\u066b', U'\u066c'}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.decimal) + " / " + c.grouping);
        EXPECT_EQ(SeparatorsFromSymbols(c.decimal, c.grouping), c.expected);
    }
}

// Builds a separate locale object, so asking leaves the process's current locale unchanged.
bool installed(const char *localeName)
{
    const locale_t numeric = newlocale(LC_NUMERIC_MASK, localeName, static_cast<locale_t>(nullptr));
    if (numeric == nullptr)
        return false;
    freelocale(numeric);
    return true;
}

// Sets LC_ALL for one test and puts the old value back.
class LocaleEnvironment : public testing::Test {
protected:
    void SetUp() override
    {
        if (const char *old = std::getenv("LC_ALL"))
            m_old = old;
    }
    void TearDown() override
    {
        if (m_old)
            setenv("LC_ALL", m_old->c_str(), 1);
        else
            unsetenv("LC_ALL");
        std::setlocale(LC_ALL, "C");
    }

private:
    // Empty when LC_ALL was unset, which TearDown must tell apart from set to an empty text. A
    // copy, since setenv may invalidate getenv's pointer.
    std::optional<std::string> m_old;
};

TEST_F(LocaleEnvironment, RussianLocaleGivesCommaAndNarrowNoBreakSpace)
{
    setenv("LC_ALL", "ru_RU.UTF-8", 1);
    ASSERT_NE(std::setlocale(LC_ALL, ""), nullptr) << "ru_RU.UTF-8 is not generated: run scripts/setup.sh";
    EXPECT_EQ(ReadLocaleSeparators(), (Separators{U',', U'\u202f'}));
}

TEST_F(LocaleEnvironment, BulgarianLocaleHasNoGroupingSymbol)
{
    if (!installed("bg_BG.UTF-8"))
        GTEST_SKIP() << "bg_BG.UTF-8 is not generated: run scripts/setup.sh";
    setenv("LC_ALL", "bg_BG.UTF-8", 1);
    // No setlocale call comes first: the comma has to come from LC_ALL alone.
    const Separators bulgarian = ReadLocaleSeparators();
    // The comma stands for both separators here and is read as the decimal one: "72,5" is 72.5,
    // and a second comma throws.
    EXPECT_EQ(bulgarian, (Separators{U',', U','}));
    EXPECT_EQ(TextToDecimal("72,5", bulgarian), 72.5L);
    EXPECT_THROW(TextToDecimal("2.54", bulgarian), EConvertError);
    EXPECT_THROW(TextToDecimal("1,2,3", bulgarian), EConvertError);
    EXPECT_EQ(DecimalToText(3.145728, bulgarian), "3,145728");
}

TEST_F(LocaleEnvironment, CLocaleGivesPointAndComma)
{
    setenv("LC_ALL", "C.UTF-8", 1);
    EXPECT_EQ(ReadLocaleSeparators(), (Separators{U'.', U','}));
    setenv("LC_ALL", "xx_NOWHERE.UTF-8", 1);
    EXPECT_EQ(ReadLocaleSeparators(), (Separators{U'.', U','}));
}

TEST_F(LocaleEnvironment, ConversionsIgnoreTheCLibraryLocale)
{
    // The window's application object switches the C library to the user's locale; the texts
    // must not follow it.
    setenv("LC_ALL", "ru_RU.UTF-8", 1);
    ASSERT_NE(std::setlocale(LC_ALL, ""), nullptr) << "ru_RU.UTF-8 is not generated: run scripts/setup.sh";
    // With the C library now expecting a comma, strtold would stop "1.5" at the point and give 1.
    const Separators point{U'.', U','};
    EXPECT_EQ(TextToDecimal("1.5", point), 1.5L);
    EXPECT_EQ(DecimalToText(1234.5L, point), "1234.5");
    EXPECT_EQ(DecimalToText(1.5e-7L, point), "1.5E-7");
    const Separators russian = ReadLocaleSeparators();
    EXPECT_EQ(TextToDecimal("72,5", russian), 72.5L);
    EXPECT_EQ(DecimalToText(3.145728, russian), "3,145728");
}

} // namespace
} // namespace velmora
