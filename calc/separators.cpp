/*
 * Finds the decimal and grouping characters of the environment's numeric locale and converts
 * characters to and from UTF-8. ReadLocaleSeparators fetches the two symbols from a temporary
 * locale object and hands them to SeparatorsFromSymbols, which decodes each and keeps its first
 * character or a default. Utf8 goes the other way.
 */
#include "separators.h"

#include <langinfo.h>
#include <locale.h>

#include <memory>
#include <vector>

namespace velmora {

namespace {

// Decodes UTF-8 into code points. A byte that does not start a valid sequence stands for
// itself as a Latin-1 character, so locales with an 8-bit code set still give a separator.
std::vector<char32_t> decode(std::string_view s)
{
    std::vector<char32_t> out;
    for (size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        // Continuation bytes promised by the lead byte. 0xC0 and 0xC1 could only start overlong
        // forms and 0xF5 upwards would pass U+10FFFF, so the validity test below refuses them.
        const int extra = b >= 0xF0 && b < 0xF5 ? 3 : b >= 0xE0 ? 2 : b >= 0xC2 ? 1 : 0;
        char32_t c = extra == 3 ? b & 0x07u : extra == 2 ? b & 0x0Fu : b & 0x1Fu;
        // The bound covers the last continuation byte, so a sequence cut off by the end of the
        // text is never read past it.
        bool valid = b >= 0xC2 && b < 0xF5 && i + static_cast<size_t>(extra) < s.size();
        for (int k = 1; valid && k <= extra; ++k) {
            const auto cont = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
            valid = (cont & 0xC0) == 0x80;
            // Each continuation byte adds six bits: E2 80 AF gives 0x2, then 0x80, then 0x202F.
            c = (c << 6) | (cont & 0x3Fu);
        }
        // After a broken sequence only one byte is consumed, so the bytes behind it are decoded on
        // their own. A lone 0xA0 becomes U+00A0.
        if (b < 0x80 || !valid) {
            out.push_back(b);
            ++i;
        } else {
            out.push_back(c);
            i += static_cast<size_t>(extra) + 1;
        }
    }
    return out;
}

char32_t firstOr(std::string_view symbol, char32_t fallback)
{
    const std::vector<char32_t> chars = decode(symbol);
    // The limit counts decoded characters, so U+202F counts as one although it takes three bytes.
    if (chars.empty() || chars.size() > 3)
        return fallback;
    return chars.front();
}

struct LocaleDeleter {
    void operator()(locale_t l) const { freelocale(l); }
};

} // namespace

Separators SeparatorsFromSymbols(std::string_view decimalSymbol, std::string_view groupingSymbol)
{
    return Separators{firstOr(decimalSymbol, U'.'), firstOr(groupingSymbol, U',')};
}

Separators ReadLocaleSeparators()
{
    // newlocale() reads the environment itself, so this works the same before and after the
    // application object has called setlocale(LC_ALL, "").
    std::unique_ptr<std::remove_pointer_t<locale_t>, LocaleDeleter> numeric(
        newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(nullptr)));
    if (!numeric)
        numeric.reset(newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr)));
    // Reached only when even the "C" locale could not be created; the struct's defaults then
    // apply.
    if (!numeric)
        return Separators{};
    // The returned strings depend on the locale object, which lives until the function returns;
    // the result holds only code points.
    return SeparatorsFromSymbols(nl_langinfo_l(RADIXCHAR, numeric.get()),
                                 nl_langinfo_l(THOUSEP, numeric.get()));
}

std::string Utf8(char32_t c)
{
    std::string out;
    // The ranges pick the shortest form: U+00A0 needs two bytes, C2 A0, and U+202F three, E2 80
    // AF.
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

} // namespace velmora
