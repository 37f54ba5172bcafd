/*
 * Expands packed gray and palette rows through a lookup table and picks how many Adam7 passes are
 * enough for the box. GrayRows or PaletteRows builds the table, and ExpandPacked applies it to
 * rows. Both sides rely on four table bytes for each pixel value, of which only the first
 * `channels` are copied.
 */
#include "png/png_rows.h"

#include <cstring>

namespace velmora::photo::png {

PackedRows GrayRows(int depth, int transparent)
{
    PackedRows rows;
    rows.depth = depth;
    rows.channels = transparent >= 0 ? Channels::GrayAlpha : Channels::Gray;
    const int top = (1 << depth) - 1;
    for (int value = 0; value <= top; ++value) {
        std::uint8_t *entry = &rows.table[size_t(value) * 4];
        // The division is exact because 1, 3, 15 and 255 all divide 255: at 2 bits, value 2 gives
        // 2 * 255 / 3 = 170.
        entry[0] = std::uint8_t(value * 255 / top);
        entry[1] = value == transparent ? 0 : 255;
    }
    return rows;
}

PackedRows PaletteRows(int depth, const std::uint8_t *rgb, int colours, const std::uint8_t *alphas, int alphaCount)
{
    PackedRows rows;
    rows.depth = depth;
    rows.channels = alphas != nullptr && alphaCount > 0 ? Channels::Rgba : Channels::Rgb;
    for (int index = 0; index < 256; ++index) {
        std::uint8_t *entry = &rows.table[size_t(index) * 4];
        if (index < colours)
            std::memcpy(entry, rgb + 3 * index, 3);
        entry[3] = index < alphaCount && alphas != nullptr ? alphas[index] : 255;
    }
    return rows;
}

void ExpandPacked(const PackedRows &rows, const std::uint8_t *packed, std::uint32_t width, std::uint8_t *out)
{
    const auto channels = size_t(rows.channels);
    const auto depth = unsigned(rows.depth);
    const unsigned mask = (1u << depth) - 1;
    for (std::uint32_t x = 0; x < width; ++x, out += channels) {
        // The depth divides 8, so no pixel straddles two bytes. At 2 bits, pixel 5 starts at bit
        // 10: byte 1, shifted right by 8 - 2 - 2 = 4.
        const size_t bit = size_t(x) * depth;
        // Pixels fill each byte from its high bits down.
        const unsigned value = (unsigned(packed[bit / 8]) >> (8 - depth - bit % 8)) & mask;
        std::memcpy(out, &rows.table[value * 4], channels);
    }
}

Adam7Grid GridFor(QSize picture, QSize fit)
{
    // The steps of the grid of passes 0 .. k.
    static constexpr std::uint32_t kStepX[] = {8, 4, 4, 2, 2, 1, 1};
    static constexpr std::uint32_t kStepY[] = {8, 8, 4, 4, 2, 2, 1};
    const auto width = std::uint32_t(picture.width());
    const auto height = std::uint32_t(picture.height());
    Adam7Grid grid;
    for (int pass = 0; pass < 7; ++pass) {
        grid.lastPass = pass;
        grid.stepX = kStepX[pass];
        grid.stepY = kStepY[pass];
        grid.size = QSize(int((width + grid.stepX - 1) / grid.stepX), int((height + grid.stepY - 1) / grid.stepY));
        // If no grid reaches the fit, the loop ends at pass 6 with steps of 1, which is the whole
        // picture.
        if (grid.size.width() >= fit.width() && grid.size.height() >= fit.height())
            break;
    }
    return grid;
}

} // namespace velmora::photo::png
