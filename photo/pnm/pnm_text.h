// The text of a PNM file: its header fields and the plain kinds' samples, with the blanks and
// '#' comments between them (a bounded run of them: limits::kMaxPnmBlankRun).
//   "P2 # a comment\n 640 480 255\n" -> kind 2, width 640, height 480, maximum 255
//   a width of 99999999999999999999 -> its digits kept for the size bound's message
#pragma once

#include "core/byte_reader.h"

#include <cstdint>
#include <string>

namespace velmora::photo::pnm {

struct PnmHeader {
    int kind = 0; // 1 to 6, from "P1" to "P6"
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::int64_t maxValue = 1;

    bool binary() const { return kind >= 4; }
    bool colour() const { return kind == 3 || kind == 6; }
    bool bits() const { return kind == 1 || kind == 4; }
    int channels() const { return colour() ? 3 : 1; }
};

// A number as the file writes it: its value, capped, and its digits; value -1 for no number.
struct Field {
    std::int64_t value = -1;
    std::string digits;
};

class PnmText {
public:
    explicit PnmText(ByteReader &in) : m_in(in) {}

    int peek() { return m_in.peek(); }
    int get() { return m_in.get(); }
    std::int64_t position() const { return m_in.position(); }

    // Blanks and '#' comments (to the end of their line) before the next field or pixel.
    void skipBlanks();
    // A decimal number after blanks; values past `cap` read as `cap`.
    Field number(std::int64_t cap);

private:
    ByteReader &m_in;
};

// Reads and checks the header, up to the one blank that ends it for the binary kinds.
PnmHeader ReadHeader(PnmText &text);

} // namespace velmora::photo::pnm
