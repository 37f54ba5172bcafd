// The number separators of the user's locale, read in one place and passed to every
// conversion, so the conversions themselves never look at the C library's locale.
#pragma once

#include <string>
#include <string_view>

namespace velmora {

struct Separators {
    char32_t decimal = U'.';
    char32_t thousands = U',';

    friend bool operator==(const Separators &, const Separators &) = default;
};

// Separators from the locale's decimal and digit-grouping symbols (UTF-8): the first
// character of each; "." and "," where a symbol is empty or longer than three characters.
//   SeparatorsFromSymbols(",", "\u00a0") -> {',', U+00A0}
//   SeparatorsFromSymbols(".", "")       -> {'.', ','}
Separators SeparatorsFromSymbols(std::string_view decimalSymbol, std::string_view groupingSymbol);

// The separators of the environment's numeric locale (LC_ALL, then LC_NUMERIC, then LANG),
// whatever setlocale() has been told. A locale that is not installed reads as "C": "." and ",".
// Under glibc's ru_RU.UTF-8 this gives ',' and U+202F.
Separators ReadLocaleSeparators();

// The UTF-8 form of one character, as it stands in field texts.
std::string Utf8(char32_t c);

} // namespace velmora
