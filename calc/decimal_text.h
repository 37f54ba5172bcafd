// Number texts: reading a field's text, writing figures in the general 15-digit form, writing
// pixel counts. Every conversion takes the separators it means; none reads the C locale.
//
// Failures (failures.h): EConvertError "\"<text>\" is an invalid float" for a text that is not
// a number, EOverflow "Floating point overflow" for a value beyond the extended range.
#pragma once

#include "extended.h"
#include "separators.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace velmora {

// The number in a field text (UTF-8), as an extended.
// Accepts, after blanks and control characters are cut from both ends: an optional sign,
// digits with an optional decimal separator (at least one digit in all), an optional
// exponent "E"/"e" with an optional sign and at least one digit; 255 characters at most.
// Rejects any thousands separator, and any "." when the decimal separator is not ".".
// Digits are taken in one by one, value * 10 + digit, each step rounded; the value is then
// scaled by a power of ten built by repeated multiplication by 10.
//   TextToDecimal(" 300 ", {'.', ','})  -> 300
//   TextToDecimal("-.5e1", {'.', ','})  -> -5
//   TextToDecimal("72,5", {',', 0xA0})  -> 72.5
//   TextToDecimal("1,5", {'.', ','})    -> EConvertError "\"1,5\" is an invalid float"
//   TextToDecimal("1e5000", {'.', ','}) -> EOverflow
Extended TextToDecimal(std::string_view text, const Separators &separators);

// A figure in the general 15-digit form: rounded to 15 significant digits (halves up) after a
// nudge of one unit in the last place of the figure's kind; fixed notation for
// 0.00001 <= |x| < 1E15, otherwise d.dddE[-]n; no trailing zeros, no grouping, no "+".
// The Extended overload is for figures held in extended, the double one for figures held in
// double; they differ only in the size of the nudge.
//   DecimalToText(17.339733333333333333L, {'.', ','}) -> "17.3397333333333"
//   DecimalToText(999999999999999.6L, {'.', ','})     -> "1000000000000000"
//   DecimalToText(1e15L, {'.', ','})                  -> "1E15"
//   DecimalToText(0.000001L, {'.', ','})              -> "1E-6"
//   DecimalToText(3.145728, {',', 0xA0})              -> "3,145728"
std::string DecimalToText(Extended x, const Separators &separators);
std::string DecimalToText(double x, const Separators &separators);
// A long double literal is an extended figure.
inline std::string DecimalToText(long double x, const Separators &separators)
{
    return DecimalToText(Extended(x), separators);
}

// A whole number as plain digits: IntegerToText(-2048) -> "-2048", IntegerToText(4000) -> "4000".
std::string IntegerToText(std::int32_t n);

// x cut toward zero; a zero result keeps the sign of x.
//   WholePart(17.34L) -> 17;  WholePart(-17.3L) -> -17;  WholePart(-0.08L) -> -0
Extended WholePart(Extended x);

} // namespace velmora
