/*
 * Turns the bodies of JPEG table and scan-header segments into the state the DC walk decodes with.
 * The Define functions all write into a JpegTables the caller keeps, so a later segment replaces
 * the slots it names and leaves the others as they were. ScanHeader touches no tables: it resolves
 * component ids against a frame that must already be filled in, and returns the table numbers for
 * a later lookup. Lengths are checked before the bytes they cover are read.
 */
#include "jpeg/dc_tables.h"

#include "jpeg/jpeg_failures.h"

#include <cstdio>
#include <string>

namespace velmora::photo::jpeg {

void DefineRestartInterval(JpegTables &tables, const std::vector<std::uint8_t> &bytes)
{
    if (bytes.size() != 2)
        Fail(kBadLength);
    // High byte first: 01 2C gives 300 MCUs between markers; 0 turns restarts off.
    tables.restartInterval = unsigned(bytes[0] << 8 | bytes[1]);
}

// DAC: pairs of a class and table byte (AC tables from 4) and a value: L and U for a DC table.
void DefineArithConditioning(JpegTables &tables, const std::vector<std::uint8_t> &bytes)
{
    if (bytes.size() % 2 != 0)
        Fail(kBadLength);
    for (std::size_t at = 0; at < bytes.size(); at += 2) {
        const int index = bytes[at], value = bytes[at + 1];
        if (index >= 8)
            Fail(kBadDacIndex, {std::to_string(index)});
        char hex[8];
        std::snprintf(hex, sizeof hex, "%x", unsigned(value));
        // A DC value packs U in the high four bits and L in the low, with L at most U: 0x10 gives
        // L 0 and U 1, the defaults. AC values are checked but not kept, as JpegTables has no
        // field for them.
        if (index >= 4 ? (value < 1 || value > 63) : (value & 15) > (value >> 4))
            Fail(kBadDacValue, {hex});
        if (index < 4) {
            tables.dcLower[std::size_t(index)] = value & 15;
            tables.dcUpper[std::size_t(index)] = value >> 4;
        }
    }
}

void DefineHuffman(JpegTables &tables, const std::vector<std::uint8_t> &bytes)
{
    std::size_t at = 0;
    while (at < bytes.size()) {
        if (bytes.size() - at < 17)
            Fail(kBadLength);
        const int kind = bytes[at] >> 4, index = bytes[at] & 15;
        const std::uint8_t *counts = &bytes[at + 1];
        std::size_t symbols = 0;
        for (int i = 0; i < 16; ++i)
            symbols += counts[i];
        // Must come before define(), which gets a bare pointer and cannot see where the segment
        // ends.
        if (symbols > 256 || bytes.size() - at - 17 < symbols)
            Fail(kBadHuffmanTable);
        if (index > 3)
            Fail(kBadDhtIndex, {std::to_string(index)});
        JpegHuffman &table = kind == 0 ? tables.dc[std::size_t(index)] : tables.ac[std::size_t(index)];
        if (!table.define(counts, &bytes[at + 17], symbols))
            Fail(kBadHuffmanTable);
        at += 17 + symbols;
    }
}

void DefineQuant(JpegTables &tables, const std::vector<std::uint8_t> &bytes)
{
    std::size_t at = 0;
    while (at < bytes.size()) {
        const int precision = bytes[at] >> 4, index = bytes[at] & 15;
        // One byte for precision and index, then 64 entries of one or two bytes: 65 or 129 in all.
        // Only the first entry, the DC step, is kept.
        const std::size_t size = 1 + (precision ? 128 : 64);
        if (index > 3)
            Fail(kBadDqtIndex, {std::to_string(index)});
        if (bytes.size() - at < size)
            Fail(kBadLength);
        tables.quantDc[std::size_t(index)] = precision ? bytes[at + 1] << 8 | bytes[at + 2] : bytes[at + 1];
        at += size;
    }
}

JpegScan ScanHeader(const JpegFrame &frame, const std::vector<std::uint8_t> &bytes)
{
    JpegScan scan;
    scan.count = bytes.empty() ? 0 : bytes[0];
    // The count, two bytes a component and three for the band: three components make 10 bytes.
    if (scan.count < 1 || scan.count > 4 || bytes.size() != std::size_t(4 + 2 * scan.count))
        Fail(kBadLength);
    for (int i = 0; i < scan.count; ++i) {
        const int id = bytes[std::size_t(1 + 2 * i)];
        std::size_t c = 0;
        while (c < frame.components.size() && frame.components[c].id != id)
            ++c;
        if (c == frame.components.size())
            Fail(kBadComponent, {std::to_string(id)});
        scan.components[std::size_t(i)] = c;
        scan.dcTable[std::size_t(i)] = bytes[std::size_t(2 + 2 * i)] >> 4;
        scan.acTable[std::size_t(i)] = bytes[std::size_t(2 + 2 * i)] & 15;
    }
    const std::size_t tail = std::size_t(1 + 2 * scan.count);
    scan.ss = bytes[tail];
    scan.se = bytes[tail + 1];
    scan.ah = bytes[tail + 2] >> 4;
    scan.al = bytes[tail + 2] & 15;
    if (frame.sequential) {
        if (scan.ss != 0 || scan.se != 63 || scan.ah != 0 || scan.al != 0)
            Fail(kNotSequential);
        return scan;
    }
    // A progressive scan holds DC alone, for one or more components, or an AC band of a single
    // component: 1 to 5 passes with one, fails with three.
    const bool dc = scan.ss == 0 && scan.se == 0;
    const bool ac = scan.ss > 0 && scan.se >= scan.ss && scan.se <= 63 && scan.count == 1;
    if ((!dc && !ac) || scan.ah > 13 || scan.al > 13)
        Fail(kBadProgression, {std::to_string(scan.ss), std::to_string(scan.se), std::to_string(scan.ah),
                               std::to_string(scan.al)});
    return scan;
}

} // namespace velmora::photo::jpeg
