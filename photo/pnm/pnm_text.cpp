/*
 * Parses the text of a PNM file over a byte reader with one character of look-ahead. ReadHeader
 * calls number for the fields, and number first calls skipBlanks, so blanks or comments may stand
 * between them. They all advance the same reader, so fields must be read in file order.
 */
#include "pnm/pnm_text.h"

#include "core/limits.h"
#include "pnm/pnm_failures.h"

namespace velmora::photo::pnm {

namespace {
bool isBlank(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
} // namespace

void PnmText::skipBlanks()
{
    const std::int64_t start = m_in.position();
    for (int c = peek(); c == '#' || isBlank(c); c = peek()) {
        get();
        if (c == '#') {
            // The bound is tested inside the comment too, so an endless comment line leaves this
            // loop and then fails below.
            while (c >= 0 && c != '\n' && c != '\r' && m_in.position() - start <= limits::kMaxPnmBlankRun)
                c = get();
        }
        if (m_in.position() - start > limits::kMaxPnmBlankRun)
            Fail(kBlanksTooLong, {std::to_string(limits::kMaxPnmBlankRun >> 20)});
    }
}

Field PnmText::number(std::int64_t cap)
{
    skipBlanks();
    Field field;
    if (peek() < '0' || peek() > '9')
        return field;
    field.value = 0;
    while (peek() >= '0' && peek() <= '9') {
        if (int(field.digits.size()) == limits::kMaxPnmDigits)
            Fail(kHeaderDamaged);
        const int digit = get() - '0';
        field.digits += char('0' + digit);
        // Capping at each step keeps the product from growing: with a cap of 1000, 12345 goes 1,
        // 12, 123, 1000, 1000.
        field.value = std::min(cap, field.value * 10 + digit);
    }
    return field;
}

PnmHeader ReadHeader(PnmText &text)
{
    PnmHeader header;
    if (text.get() != 'P' || text.peek() < '1' || text.peek() > '6')
        Fail(kNotPnm);
    header.kind = text.get() - '0';
    const Field width = text.number(limits::kMaxPnmNumber);
    const Field height = text.number(limits::kMaxPnmNumber);
    // Kinds 1 and 4 have no maximum field; reading one would swallow their first pixels.
    const Field maxValue = header.bits() ? Field{1, "1"} : text.number(limits::kMaxPnmNumber);
    if (width.value < 0 || height.value < 0 || maxValue.value < 0)
        Fail(kHeaderDamaged);
    if (maxValue.value == 0 || maxValue.value > 65535)
        Fail(kMaxValue);
    limits::CheckPictureSize(width.value, height.value, width.digits, height.digits);
    header.width = width.value;
    header.height = height.value;
    header.maxValue = maxValue.value;
    // One blank ends the header of the binary kinds; their pixels start right after it.
    const int blank = text.get();
    if (header.binary() && !isBlank(blank))
        Fail(kHeaderDamaged);
    return header;
}

} // namespace velmora::photo::pnm
