/*
 * Turns the text of one colour line into red, green, blue and alpha bytes. ColourOf cuts the line
 * into words, gathers them into keys with their values and keeps the value of the best key. parse
 * then hands a value that starts with # to hexColour and other text, lowercased and without
 * spaces, to namedColour. The helpers return nothing for text they cannot read; ColourOf alone
 * turns that into a failure.
 */
#include "xpm/xpm_colours.h"

#include "xpm/xpm_failures.h"
#include "xpm/xpm_names.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

namespace velmora::photo::xpm {

namespace {

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    c = char(std::tolower(static_cast<unsigned char>(c)));
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// #rgb .. #rrrrggggbbbb: each channel scaled to 8 bits, rounded (#F80 is #FF8800).
std::optional<Rgba> hexColour(std::string_view digits)
{
    // Leaves 3, 6, 9 or 12 digits, so each is 1 to 4 and the arithmetic below stays within 32
    // bits.
    if (digits.empty() || digits.size() % 3 != 0 || digits.size() > 12)
        return std::nullopt;
    const std::size_t each = digits.size() / 3;
    Rgba colour{0, 0, 0, 255};
    for (std::size_t c = 0; c < 3; ++c) {
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < each; ++i) {
            const int digit = hexDigit(digits[c * each + i]);
            if (digit < 0)
                return std::nullopt;
            value = value << 4 | std::uint32_t(digit);
        }
        // The largest value of that many digits. Adding half of it before dividing rounds to
        // nearest: 800 in a nine-digit colour is 2048, and (2048 * 255 + 2047) / 4095 = 128.
        const std::uint32_t top = (1u << (4 * each)) - 1;
        colour[c] = std::uint8_t((value * 255 + top / 2) / top);
    }
    return colour;
}

std::optional<Rgba> namedColour(std::string name)
{
    for (std::size_t at = name.find("grey"); at != std::string::npos; at = name.find("grey", at))
        name[at + 2] = 'a'; // grey and gray are one name
    // One to three digits, so stoi can neither throw nor overflow. Plain gray, and levels above
    // 100, go on to the table.
    if (name.size() > 4 && name.starts_with("gray") && name.size() <= 7
        && std::all_of(name.begin() + 4, name.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        const int level = std::stoi(name.substr(4));
        if (level <= 100) {
            // An exact half goes down: gray50 is (12750 + 49) / 100 = 127.
            const auto v = std::uint8_t((level * 255 + 49) / 100);
            return Rgba{v, v, v, 255};
        }
    }
    return X11Colour(name);
}

std::optional<Rgba> parse(const std::string &value)
{
    if (value.starts_with('#'))
        return hexColour(std::string_view(value).substr(1));
    std::string name;
    for (char c : value) {
        if (c != ' ')
            name += char(std::tolower(static_cast<unsigned char>(c)));
    }
    if (name == "none")
        return Rgba{0, 0, 0, 0};
    return namedColour(name);
}

std::vector<std::string> wordsOf(std::string_view line)
{
    std::vector<std::string> words;
    std::string word;
    for (char c : line) {
        if (std::isspace(static_cast<unsigned char>(c))) {
            if (!word.empty())
                words.push_back(std::move(word)), word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty())
        words.push_back(std::move(word));
    return words;
}

// A key also ends the value before it, so s is listed although its own value is never used.
bool isKey(const std::string &word) { return word == "c" || word == "m" || word == "g" || word == "g4" || word == "s"; }

} // namespace

std::optional<Rgba> ColourOf(std::string_view line)
{
    const std::vector<std::string> words = wordsOf(line);
    std::string best;
    int bestRank = 0;
    for (std::size_t i = 0; i < words.size();) {
        const std::string key = words[i++];
        std::string value;
        for (; i < words.size() && !isKey(words[i]); ++i)
            value += (value.empty() ? "" : " ") + words[i];
        const int rank = key == "c" ? 4 : key == "g" ? 3 : key == "g4" ? 2 : key == "m" ? 1 : 0;
        // Strictly greater, so the first of two equal keys wins, and a key with no value is passed
        // over.
        if (rank > bestRank && !value.empty())
            best = value, bestRank = rank;
    }
    if (bestRank == 0)
        return std::nullopt;
    // Only the winning value is parsed: an unreadable c value fails even beside a readable g.
    const std::optional<Rgba> colour = parse(best);
    if (!colour)
        Fail(kBadColour, {best});
    return colour;
}

} // namespace velmora::photo::xpm
