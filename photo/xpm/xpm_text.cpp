/*
 * Walks an XPM file's strings in one forward pass. The constructor picks the quoted or the line
 * form from the first six bytes; nextString() then finishes the current string, finds the next and
 * sets m_inString, which lets get() and rest() read it. One counter per nextString() call runs
 * through the helpers, so an unread tail, comments and code share one limit.
 */
#include "xpm/xpm_text.h"

#include "core/limits.h"
#include "xpm/xpm_failures.h"

#include <string_view>

namespace velmora::photo::xpm {

namespace {

void count(std::int64_t &skipped)
{
    if (++skipped > limits::kMaxXpmSkipped)
        Fail(kTooMuchBetween, {std::to_string(limits::kMaxXpmSkipped >> 20)});
}

} // namespace

XpmText::XpmText(const SourceFile &file) : m_in(file)
{
    char head[6];
    m_lines = file.readAt(0, head, 6) == 6 && std::string_view(head, 6) == "! XPM2";
}

void XpmText::skip(std::int64_t &skipped)
{
    while (get() >= 0)
        count(skipped);
}

// Past a /* */ comment, or a // one to the end of its line; the opening already taken.
void XpmText::skipComment(bool line, std::int64_t &skipped)
{
    for (int previous = 0, c = m_in.get(); c >= 0; previous = c, c = m_in.get()) {
        count(skipped);
        if (line ? c == '\n' : previous == '*' && c == '/')
            return;
    }
}

// The next line that is no "!" comment; its first byte is next.
bool XpmText::nextLine(std::int64_t &skipped)
{
    for (;;) {
        // m_lineStart is false at first, so the first call drops the "! XPM2" line; after "\r" it
        // eats the "\n".
        for (int c = 0; !m_lineStart; count(skipped)) {
            if ((c = m_in.get()) < 0)
                return false;
            m_lineStart = c == '\n';
        }
        const int first = m_in.peek();
        if (first < 0)
            return false;
        m_lineStart = false;
        if (first != '!') {
            m_inString = true;
            return true;
        }
    }
}

bool XpmText::nextString()
{
    std::int64_t skipped = 0;
    skip(skipped);
    if (m_lines)
        return nextLine(skipped);
    for (int c = m_in.get(); c >= 0; c = m_in.get()) {
        if (c == '"') {
            m_inString = true;
            return true;
        }
        count(skipped);
        if (c == '/' && (m_in.peek() == '*' || m_in.peek() == '/'))
            skipComment(m_in.get() == '/', skipped);
    }
    return false;
}

bool XpmText::rest(std::string &into, std::size_t most)
{
    into.clear();
    for (int c = get(); c >= 0; c = get()) {
        // With `most` 3, "abc" passes; "abcd" leaves "abc" in `into`, the "d" already taken.
        if (into.size() == most)
            return false;
        into += char(c);
    }
    return true;
}

} // namespace velmora::photo::xpm
