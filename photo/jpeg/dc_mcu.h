// The MCUs of a baseline scan of every component, for the DC walk (dc_split.h): which blocks
// an MCU holds and with which tables, one MCU decoded to its blocks' DC values (the AC
// coefficients passed over), and one MCU's blocks into the box.
//   4:2:0 YCbCr: 6 blocks an MCU (Y Y Y Y Cb Cr), MCUs of 16 x 16 pixels
//   one component (gray): an MCU is one block, the component's own blocks across and down
#pragma once

#include "jpeg/dc_box.h"
#include "jpeg/dc_tables.h"
#include "jpeg/entropy.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace velmora::photo::jpeg {

inline constexpr std::size_t kMaxMcuBlocks = 10;

struct McuBlock {
    std::size_t slot = 0; // the scan's component slot, whose prediction it updates
    std::size_t component = 0;
    std::uint32_t across = 1, down = 1; // the component's blocks an MCU
    std::uint32_t x = 0, y = 0;         // the block's place in its MCU
    const JpegHuffman *dc = nullptr;
    const JpegHuffman *ac = nullptr;
    std::int64_t step = 1; // the DC quantisation step
};

struct McuLayout {
    std::vector<McuBlock> blocks;
    std::uint32_t columns = 0, rows = 0; // MCUs across and down
    unsigned interval = 0;               // MCUs between restart markers, 0 for none
};

// MCUs across and down of `scan`: of the frame's MCU size, or, for a scan of one component,
// that component's own blocks.
std::pair<std::uint32_t, std::uint32_t> McuGrid(const JpegFrame &frame, const JpegScan &scan);

// A block as its 1 x 1 inverse DCT: the mean of DC value `dc` of quantisation step `step`,
// rounded as libjpeg rounds it.
inline int BlockMean(std::int64_t dc, std::int64_t step)
{
    return int(std::clamp<std::int64_t>(((dc * step + 4) >> 3) + 128, 0, 255));
}

// The layout of `scan`, whose tables `tables` holds (and must outlive the layout).
McuLayout LayoutOf(const JpegFrame &frame, const JpegTables &tables, const JpegScan &scan);

// One MCU: each block's DC value after its prediction into `values`; false for a bad code.
bool DecodeMcu(JpegBits &bits, const McuLayout &layout, std::array<std::int64_t, 4> &predictions, std::int64_t *values);

// The blocks of MCU `mcu` (counted along the rows) into the box.
void AddMcu(JpegDcBox &box, const McuLayout &layout, std::uint64_t mcu, const std::int64_t *values);

} // namespace velmora::photo::jpeg
