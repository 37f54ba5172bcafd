/*
 * Rewrites names and messages for terminal lines, and text for table cells. For quoting, unitsOf()
 * cuts the name into ASCII bytes, whole UTF-8 characters and stray bytes, and gives each piece a
 * Kind. quoted() scans those kinds once to choose between the bare name, double quotes and
 * singleQuoted(). SafeMessage() builds on that quoting, while TsvField() has its own byte-by-byte
 * escapes. Only the locale handle is kept between calls.
 */
#include "name_quoting.h"

#include <cstdint>
#include <cwctype>
#include <locale.h>
#include <vector>

namespace velmora {

namespace {

enum class Kind {
    Plain,       // never needs quotes: letters, digits, % + , - . / : @ ] _ , printable non-ASCII
    Harmless,    // needs no quotes here, yet keeps a name with a quote out of double quotes: # ~ { }
    Blank,       // needs quotes, and may stand in double quotes: a blank, # or ~ first, a lone { or }
    Special,     // needs quotes: ! " $ & ( ) * ; < = > ? [ \ ^ ` |
    Quote,       // '
    Unprintable, // written as escapes, byte by byte
};

// A piece of the name that is judged and written whole. The bytes are a view into the caller's
// name, so a unit must not outlive it.
struct Unit {
    std::string_view bytes;
    Kind kind;
};

// Printable as the C.UTF-8 locale says, which is what ls consults.
bool printable(char32_t c)
{
    // Created on first use and kept for the life of the process. The handle is null where the
    // system has no C.UTF-8; the fixed ranges below then decide, refusing the control characters
    // and the line and paragraph separators.
    static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0));
    if (utf8)
        return iswprint_l(wint_t(c), utf8) != 0;
    return !(c < 0x20 || (c >= 0x7f && c < 0xa0) || c == 0x2028 || c == 0x2029);
}

// The length of the UTF-8 sequence at `at` and its character, or 0 for a byte that starts none.
std::size_t utf8Sequence(std::string_view s, std::size_t at, char32_t &c)
{
    const auto lead = static_cast<unsigned char>(s[at]);
    const std::size_t length = lead >= 0xf0 ? 4 : lead >= 0xe0 ? 3 : lead >= 0xc0 ? 2 : 0;
    // A continuation byte in first place has length 0 and is refused here, as is a sequence that
    // the end of the name cuts short, before any byte past the end is read.
    if (length == 0 || lead > 0xf4 || at + length > s.size())
        return 0;
    // Keeps the lead byte's payload bits. For 0xc3 0xa9 the length is 2 and the mask 0x1f, which
    // leaves 3; the loop then makes (3 << 6) | 0x29 = 0xe9.
    c = lead & (0x7f >> length);
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(s[at + i]);
        if ((next & 0xc0) != 0x80)
            return 0;
        c = (c << 6) | (next & 0x3f);
    }
    // The smallest character that needs each length, indexed by length. 0xc0 0xaf decodes to 0x2f,
    // below 0x80, so it does not pass for a slash.
    static const char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < kSmallest[length] || c > 0x10ffff || (c >= 0xd800 && c < 0xe000))
        return 0; // overlong, beyond Unicode, or a surrogate
    return length;
}

// Takes only bytes below 0x80, which unitsOf() ensures; a negative char would fall under the first
// test and count as unprintable.
Kind asciiKind(char c, std::size_t at, std::size_t size)
{
    if (c < 0x20 || c == 0x7f)
        return Kind::Unprintable;
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return Kind::Plain;
    switch (c) {
    case '%': case '+': case ',': case '-': case '.': case '/': case ':': case '@': case ']': case '_':
        return Kind::Plain;
    case '\'': return Kind::Quote;
    case ' ': return Kind::Blank;
    // A shell gives # and ~ a meaning at the start of a word, so #a is quoted and a#b is not. For
    // braces the size is that of the whole name: { alone is quoted, {a} is not.
    case '#': case '~': return at == 0 ? Kind::Blank : Kind::Harmless;
    case '{': case '}': return size == 1 ? Kind::Blank : Kind::Harmless;
    default: return Kind::Special;
    }
}

std::vector<Unit> unitsOf(std::string_view name)
{
    std::vector<Unit> units;
    for (std::size_t at = 0; at < name.size();) {
        if (static_cast<unsigned char>(name[at]) < 0x80) {
            units.push_back({name.substr(at, 1), asciiKind(name[at], at, name.size())});
            ++at;
            continue;
        }
        char32_t c = 0;
        const std::size_t length = utf8Sequence(name, at, c);
        // A byte that decodes to nothing is taken alone, so decoding resumes at the very next byte
        // and the readable text after it is kept.
        const std::size_t taken = length == 0 ? 1 : length;
        units.push_back({name.substr(at, taken), length && printable(c) ? Kind::Plain : Kind::Unprintable});
        at += taken;
    }
    return units;
}

// Writes one byte as a letter escape or as three octal digits: 0x0a is index 3 in kLetters, so \n,
// and 0x1b becomes \033.
void appendEscape(std::string &out, unsigned char byte)
{
    static const char kLetters[] = "abtnvfr"; // \a is 7, \r is 13
    out += '\\';
    if (byte >= '\a' && byte <= '\r') {
        out += kLetters[byte - '\a'];
        return;
    }
    out += char('0' + (byte >> 6));
    out += char('0' + ((byte >> 3) & 7));
    out += char('0' + (byte & 7));
}

// Between units the output always stands inside an open quote, and escaping tells which sort, so
// the one closing quote at the end fits both. Each change of sort closes one run and opens the
// next. The name it's followed by a newline becomes 'it'\''s'$'\n'.
std::string singleQuoted(const std::vector<Unit> &units)
{
    std::string out = "'";
    bool escaping = false; // inside $'...'
    for (const Unit &unit : units) {
        if (unit.kind == Kind::Unprintable) {
            if (!escaping)
                out += "'$'";
            escaping = true;
            for (char byte : unit.bytes)
                appendEscape(out, static_cast<unsigned char>(byte));
            continue;
        }
        if (unit.kind == Kind::Quote) {
            out += "'\\''"; // its first quote ends the quoted run, $'...' or '...'
        } else {
            if (escaping)
                out += "''";
            out += unit.bytes;
        }
        escaping = false;
    }
    return out + "'";
}

std::string quoted(std::string_view name, bool always)
{
    const std::vector<Unit> units = unitsOf(name);
    // An empty name needs quotes, or it would vanish from a command line; with no units,
    // singleQuoted() returns just ''.
    bool needsQuotes = name.empty() || always;
    bool quote = false;
    bool doubleQuotable = true;
    for (const Unit &unit : units) {
        needsQuotes = needsQuotes || (unit.kind != Kind::Plain && unit.kind != Kind::Harmless);
        quote = quote || unit.kind == Kind::Quote;
        // One special or unprintable unit rules double quotes out, since $ keeps its meaning
        // inside them and $'...' cannot be written there. The name a's b gives "a's b", but a's $b
        // gives 'a'\''s $b'.
        doubleQuotable = doubleQuotable && (unit.kind == Kind::Plain || unit.kind == Kind::Blank
                                            || unit.kind == Kind::Quote);
    }
    if (!needsQuotes)
        return std::string(name);
    if (quote && doubleQuotable) {
        std::string out(1, '"');
        out += name;
        return out += '"';
    }
    return singleQuoted(units);
}

} // namespace

std::string ShellQuoted(std::string_view name) { return quoted(name, false); }

std::string ShellQuotedAlways(std::string_view text) { return quoted(text, true); }

std::string SafeMessage(std::string_view message, std::string_view name)
{
    std::string out(message);
    const std::string shown = ShellQuoted(name);
    if (!name.empty() && shown.find("$'") != std::string::npos) {
        // The search goes on after the inserted text, because a quoted form can contain the name
        // itself and would be found again without end.
        for (std::size_t at = out.find(name); at != std::string::npos; at = out.find(name, at + shown.size())) {
            out.replace(at, name.size(), shown);
        }
    }
    // Runs after the replacement, so control characters in the name have already become escapes
    // and are not flattened to question marks. Bytes from 0x80 up are left alone, which keeps
    // UTF-8 text whole.
    for (char &c : out) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = '?';
    }
    return out;
}

std::string TsvField(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        // Doubling the backslash keeps the escapes reversible: a typed backslash and t become \\t,
        // while a real tab becomes \t.
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default: out += c;
        }
    }
    return out;
}

} // namespace velmora
