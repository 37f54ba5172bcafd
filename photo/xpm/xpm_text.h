// The quoted strings of an XPM file, one after another, as a stream: C comments (where a quote
// is no string) and the C around the strings are skipped, at most limits::kMaxXpmSkipped bytes
// between two strings, so a file of gigabytes of nothing fails at once. A file that starts
// "! XPM2" has lines for strings, unquoted, and "!" lines for comments.
//   /* "9 9 1 1" */ "2 1 1 1", "a c red", "aa"  -> the strings "2 1 1 1", "a c red", "aa"
//   ! XPM2 \n 2 1 1 1 \n a c red \n aa          -> the same
#pragma once

#include "core/byte_reader.h"

#include <string>

namespace velmora::photo::xpm {

class XpmText {
public:
    explicit XpmText(const SourceFile &file);

    // Moves into the next string, past whatever is left of the current one; false when the file
    // has no more strings.
    bool nextString();
    // The current string's next character; -1 at its closing quote or the file's end.
    int get()
    {
        if (m_inString) {
            const int c = m_in.get();
            if (c >= 0 && (m_lines ? c != '\n' && c != '\r' : c != '"'))
                return c;
            m_inString = false;
            m_lineStart = c == '\n';
        }
        return -1;
    }
    // What is left of the current string; false when it is longer than `most`.
    bool rest(std::string &into, std::size_t most);

private:
    void skip(std::int64_t &skipped);
    void skipComment(bool line, std::int64_t &skipped);
    bool nextLine(std::int64_t &skipped);

    ByteReader m_in;
    bool m_inString = false;
    bool m_lines = false;     // XPM2
    bool m_lineStart = false; // the next byte begins a line
};

} // namespace velmora::photo::xpm
