/*
 * Reads number texts into extended figures and writes figures back as text. Reading checks the
 * separators first, turns the decimal one into a plain point, trims blanks, then splits the text
 * by syntax before any arithmetic is done, so a malformed text fails before it can overflow.
 * Writing takes digits and exponent already rounded by ShowFigure and only lays them out. The one
 * thing kept between calls is a cached power of ten.
 */
#include "decimal_text.h"

#include "shown_figure.h"

#include <charconv>
#include <optional>

namespace velmora {

namespace {

constexpr size_t kMaxTextLength = 255;
constexpr int kPreScaleExponent = 4930;
// Exponents beyond this overflow the power of ten anyway; capping keeps the arithmetic small.
constexpr std::int64_t kExponentCap = 1000000;

// 10^n as 1 multiplied by 10, n times, each product rounded to extended.
Extended powerOfTen(std::int64_t n)
{
    // Past n = 4932 Multiply raises EOverflow, so an exponent capped at a million still leaves the
    // loop after some five thousand turns.
    Extended power = 1;
    for (std::int64_t i = 0; i < n; ++i)
        power = Multiply(power, 10);
    return power;
}

const Extended &preScale()
{
    // Built on first use and kept, which spares later calls 4930 multiplications.
    static const Extended power = powerOfTen(kPreScaleExponent);
    return power;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The parts of a number text once its syntax has been checked.
struct NumberText {
    bool negative = false;
    // A view into the scanned text, which must outlive this struct.
    std::string_view digits;   // integer digits, the point if any, fraction digits
    std::int64_t fractionDigits = 0;
    std::int64_t exponent = 0; // saturated at ±kExponentCap
};

// Sign, digits, optional fraction, optional exponent, and nothing else.
std::optional<NumberText> scanNumber(std::string_view s)
{
    NumberText number;
    size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        number.negative = s[i++] == '-';

    const size_t integerStart = i;
    while (i < s.size() && isDigit(s[i]))
        ++i;
    const size_t integerEnd = i;
    size_t fractionStart = i;
    size_t fractionEnd = i;
    if (i < s.size() && s[i] == '.') {
        fractionStart = ++i;
        while (i < s.size() && isDigit(s[i]))
            ++i;
        fractionEnd = i;
    }
    // "5." and ".5" pass, a lone "." or an empty text does not.
    if (integerEnd == integerStart && fractionEnd == fractionStart)
        return std::nullopt;

    if (i < s.size() && (s[i] == 'E' || s[i] == 'e')) {
        ++i;
        bool negativeExponent = false;
        if (i < s.size() && (s[i] == '+' || s[i] == '-'))
            negativeExponent = s[i++] == '-';
        if (i == s.size() || !isDigit(s[i]))
            return std::nullopt;
        // Capping after each digit keeps the product near ten million at most, so a long run of
        // exponent digits cannot overflow the integer.
        for (; i < s.size() && isDigit(s[i]); ++i)
            number.exponent = std::min(number.exponent * 10 + (s[i] - '0'), kExponentCap);
        if (negativeExponent)
            number.exponent = -number.exponent;
    }
    // Anything left over fails here: a second point, an inner blank, a unit after the number.
    if (i != s.size())
        return std::nullopt;

    number.fractionDigits = static_cast<std::int64_t>(fractionEnd - fractionStart);
    number.digits = s.substr(integerStart, fractionEnd - integerStart);
    return number;
}

Extended valueOf(const NumberText &number)
{
    Extended value = 0;
    for (char c : number.digits) {
        if (c == '.')
            continue;
        value = value * 10;
        value = value + (c - '0');
    }
    // The digits were read as one whole number, so the fraction's length comes off the exponent:
    // "72.5" is 725 with k = -1.
    std::int64_t k = number.exponent - number.fractionDigits;
    if (k > kPreScaleExponent) {
        value = Multiply(value, preScale());
        k -= kPreScaleExponent;
    } else if (k < -kPreScaleExponent) {
        // Scaling in two steps reaches results whose single power would overflow: for "1e-4940"
        // 10^4940 does not fit, but dividing by 10^4930 and then by 10^10 gives a denormal.
        value = Divide(value, preScale());
        k += kPreScaleExponent;
    }
    const Extended power = powerOfTen(k < 0 ? -k : k);
    // A negative k divides by 10^-k because powers up to 10^27 are exact in extended while 0.1 is
    // not; 725 / 10 rounds just once.
    value = k >= 0 ? Multiply(value, power) : Divide(value, power);
    return number.negative ? -value : value;
}

// Without the cast, UTF-8 bytes above 127 would be negative where char is signed and count as
// blanks.
bool isBlank(char c) { return static_cast<unsigned char>(c) <= 32; }

[[noreturn]] void reject(std::string_view text)
{
    throw EConvertError("\"" + std::string(text) + "\" is an invalid float");
}

std::string writeFigure(const detail::ShownFigure &shown, char32_t decimalSeparator)
{
    if (shown.count == 0)
        return "0";
    char buffer[24];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, shown.digits).ptr;
    const std::string digits(buffer, end);
    const std::string separator = Utf8(decimalSeparator);
    const int e = shown.exponent;

    std::string text = shown.negative ? "-" : "";
    // The digits from a position on, less trailing zeros: "1500" gives "5" from 1 and nothing from
    // 2, so no separator is written.
    auto significant = [&](size_t from) {
        const size_t last = digits.find_last_not_of('0');
        return last == std::string::npos || last < from ? std::string() : digits.substr(from, last + 1 - from);
    };
    if (e >= -5 && e < shown.count) {
        std::string fraction;
        if (e >= 0) {
            text += digits.substr(0, static_cast<size_t>(e) + 1);
            fraction = significant(static_cast<size_t>(e) + 1);
        } else {
            text += "0";
            // An exponent of -5 puts four zeros before the first digit: 0.00001.
            fraction = std::string(static_cast<size_t>(-e - 1), '0') + significant(0);
        }
        if (!fraction.empty())
            text += separator + fraction;
    } else {
        text += digits.substr(0, 1);
        const std::string rest = significant(1);
        if (!rest.empty())
            text += separator + rest;
        text += 'E';
        text += IntegerToText(e);
    }
    // A cut negative fraction must not read "-0".
    if (text.size() > 1 && text[0] == '-' && text.find_first_not_of('0', 1) == std::string::npos)
        text.erase(0, 1);
    return text;
}

} // namespace

Extended TextToDecimal(std::string_view text, const Separators &separators)
{
    const std::string decimal = Utf8(separators.decimal);
    const std::string thousands = Utf8(separators.thousands);
    // Skipped when both separators are the same character, or every decimal separator would be
    // rejected.
    if (separators.thousands != separators.decimal && text.find(thousands) != std::string_view::npos)
        reject(text);
    // Has to precede the replacement below, after which a typed "." could not be told from the
    // decimal separator.
    if (separators.decimal != U'.' && text.find('.') != std::string_view::npos)
        reject(text);

    std::string s(text);
    // Only the first one is replaced; a second makes the scan fail.
    if (const size_t point = s.find(decimal); point != std::string::npos) {
        s[point] = '.'; // a separator of several bytes leaves its first one as the point
        s.erase(point + 1, decimal.size() - 1);
    }

    size_t first = 0;
    size_t last = s.size();
    while (first < last && isBlank(s[first]))
        ++first;
    while (last > first && isBlank(s[last - 1]))
        --last;
    const std::string_view trimmed = std::string_view(s).substr(first, last - first);
    // Counted in bytes, after trimming.
    if (trimmed.size() > kMaxTextLength)
        reject(text);

    const std::optional<NumberText> number = scanNumber(trimmed);
    if (!number)
        reject(text);
    return valueOf(*number);
}

std::string DecimalToText(Extended x, const Separators &separators)
{
    return writeFigure(detail::ShowFigure(x, detail::Held::Extended), separators.decimal);
}

std::string DecimalToText(double x, const Separators &separators)
{
    return writeFigure(detail::ShowFigure(x, detail::Held::Double), separators.decimal);
}

std::string IntegerToText(std::int32_t n)
{
    char buffer[16];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, n).ptr;
    return std::string(buffer, end);
}

Extended WholePart(Extended x) { return Truncated(x); }

} // namespace velmora
