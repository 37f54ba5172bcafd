/*
 * Turns a scan's header into a flat list of the blocks in one MCU, then uses that list to decode
 * MCUs and to place their values. LayoutOf() builds the list once; DecodeMcu() and AddMcu() walk
 * it in the same order, so values[b] belongs to blocks[b] in both. Decoding touches only the bit
 * reader, the predictions and the values, and the box changes in AddMcu() alone.
 */
#include "jpeg/dc_mcu.h"

#include <tuple>

namespace velmora::photo::jpeg {

std::pair<std::uint32_t, std::uint32_t> McuGrid(const JpegFrame &frame, const JpegScan &scan)
{
    // At 100 pixels wide in 4:2:0, an interleaved scan has 7 MCUs across, while luma alone has 13
    // blocks and chroma alone 7.
    if (scan.count == 1)
        return {frame.blockColumns(scan.components[0]), frame.blockRows(scan.components[0])};
    const auto mcus = [](std::int64_t pixels, int factor) {
        return std::uint32_t((pixels + 8 * factor - 1) / (8 * factor));
    };
    return {mcus(frame.size.width(), frame.maxH()), mcus(frame.size.height(), frame.maxV())};
}

McuLayout LayoutOf(const JpegFrame &frame, const JpegTables &tables, const JpegScan &scan)
{
    McuLayout layout;
    const bool single = scan.count == 1;
    for (std::size_t i = 0; i < std::size_t(scan.count); ++i) {
        const std::size_t c = scan.components[i];
        const JpegComponent &component = frame.components[c];
        const auto across = std::uint32_t(single ? 1 : component.h);
        const auto down = std::uint32_t(single ? 1 : component.v);
        for (std::uint32_t y = 0; y < down; ++y) {
            for (std::uint32_t x = 0; x < across; ++x) {
                // Blocks are listed in coded order: by component, then row by row within it. Table
                // numbers are used as indexes unchecked, so they must be in range already.
                layout.blocks.push_back({i, c, across, down, x, y, &tables.dc[std::size_t(scan.dcTable[i])],
                                         &tables.ac[std::size_t(scan.acTable[i])],
                                         tables.quantDc[std::size_t(component.quantTable)]});
            }
        }
    }
    std::tie(layout.columns, layout.rows) = McuGrid(frame, scan);
    layout.interval = tables.restartInterval;
    return layout;
}

bool DecodeMcu(JpegBits &bits, const McuLayout &layout, std::array<std::int64_t, 4> &predictions, std::int64_t *values)
{
    for (std::size_t b = 0; b < layout.blocks.size(); ++b) {
        const McuBlock &block = layout.blocks[b];
        const int size = bits.decode(*block.dc);
        if (size < 0 || size > 15)
            return false;
        // The prediction runs on through all blocks of a slot: differences 5 and -2 from 0 give 5
        // and 3. On a false return, predictions and values are left partly updated.
        values[b] = predictions[block.slot] += bits.difference(size);
        // The AC codes have to be read past even though they are dropped, since the next block's
        // DC code starts right after them.
        if (!bits.skipAc(*block.ac))
            return false;
    }
    return true;
}

void AddMcu(JpegDcBox &box, const McuLayout &layout, std::uint64_t mcu, const std::int64_t *values)
{
    // With 7 columns, MCU 9 is column 2 of row 1; its luma block x = 1, y = 0 in 4:2:0 lands at
    // block column 5, row 2.
    const auto column = std::uint32_t(mcu % layout.columns), row = std::uint32_t(mcu / layout.columns);
    for (std::size_t b = 0; b < layout.blocks.size(); ++b) {
        const McuBlock &block = layout.blocks[b];
        box.add(block.component, column * block.across + block.x, row * block.down + block.y, BlockMean(values[b], block.step));
    }
}

} // namespace velmora::photo::jpeg
