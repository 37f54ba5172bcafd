#include "xpm/xpm_text.h"

#include "core/limits.h"
#include "xpm/xpm_failures.h"

namespace velmora::photo::xpm {

namespace {

void count(std::int64_t &skipped)
{
    if (++skipped > limits::kMaxXpmSkipped)
        Fail(kTooMuchBetween, {std::to_string(limits::kMaxXpmSkipped >> 20)});
}

} // namespace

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

bool XpmText::nextString()
{
    std::int64_t skipped = 0;
    skip(skipped);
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
        if (into.size() == most)
            return false;
        into += char(c);
    }
    return true;
}

} // namespace velmora::photo::xpm
