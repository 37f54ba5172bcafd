/*
 * Turns a decoded PNG row into 8-bit pixels for the sampler, and chooses how many Adam7 passes a
 * reduced picture needs. RowPixels picks one conversion when it is built, and every later row
 * takes that path: handed back untouched, looked up in a table, or rewritten into a buffer that
 * the next row overwrites. The two table builders do the work per possible value up front, so
 * expanding a row is only unpacking bits and copying entries. GridFor is independent of the rest
 * and works on sizes alone.
 */
#include "png/png_rows.h"

#include "core/byte_reader.h"

#include <cstring>

namespace velmora::photo::png {

// A `transparent` of -1 matches no value, so every entry stays opaque and the channels stay Gray.
PackedRows GrayRows(int depth, int transparent)
{
    PackedRows rows;
    rows.depth = depth;
    rows.channels = transparent >= 0 ? Channels::GrayAlpha : Channels::Gray;
    const int top = (1 << depth) - 1;
    for (int value = 0; value <= top; ++value) {
        std::uint8_t *entry = &rows.table[size_t(value) * 4];
        // Exact for depths 1, 2, 4 and 8, as 255 is a multiple of each `top`: at depth 2, top is 3
        // and the values become 0, 85, 170, 255.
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
    // All 256 entries are filled whatever the depth, so a damaged index still finds an opaque
    // entry.
    for (int index = 0; index < 256; ++index) {
        std::uint8_t *entry = &rows.table[size_t(index) * 4];
        if (index < colours)
            std::memcpy(entry, rgb + 3 * index, 3);
        entry[3] = index < alphaCount && alphas != nullptr ? alphas[index] : 255;
    }
    return rows;
}

namespace {

// A pixel's bytes copied in a size the compiler knows, a whole packed byte at a time: a call
// to memcpy for each pixel would cost more than the rest of the row's way into the box.
template <std::size_t Channels>
void expandBy(const PackedRows &rows, const std::uint8_t *packed, std::uint32_t width, std::uint8_t *out)
{
    const auto depth = unsigned(rows.depth);
    std::uint32_t x = 0;
    if (depth == 8) {
        // Table entries are 4 bytes apart: a whole entry written, the next pixel over its last.
        for (; Channels == 3 && x + 1 < width; ++x, out += Channels)
            std::memcpy(out, &rows.table[packed[x] * 4u], 4);
        for (; x < width; ++x, out += Channels)
            std::memcpy(out, &rows.table[packed[x] * 4u], Channels);
        return;
    }
    const unsigned mask = (1u << depth) - 1, perByte = 8 / depth;
    // Only whole bytes here: five pixels of 2 bits take four from the first byte at shifts 6, 4,
    // 2, 0, and leave the fifth to the loop below.
    for (; x + perByte <= width; ++packed) {
        const unsigned byte = *packed;
        for (unsigned shift = 8; shift > 0; ++x, out += Channels) { // pixels fill each byte from its high bits down
            shift -= depth;
            std::memcpy(out, &rows.table[((byte >> shift) & mask) * 4], Channels);
        }
    }
    // Fewer than `perByte` pixels remain, so `shift` never passes 0; where none remain, the byte
    // after the row is not read.
    for (unsigned shift = 8 - depth; x < width; ++x, shift -= depth, out += Channels)
        std::memcpy(out, &rows.table[((unsigned(*packed) >> shift) & mask) * 4], Channels);
}

} // namespace

void ExpandPacked(const PackedRows &rows, const std::uint8_t *packed, std::uint32_t width, std::uint8_t *out)
{
    switch (rows.channels) {
    case Channels::Gray: return expandBy<1>(rows, packed, width, out);
    case Channels::GrayAlpha: return expandBy<2>(rows, packed, width, out);
    case Channels::Rgb: return expandBy<3>(rows, packed, width, out);
    default: return expandBy<4>(rows, packed, width, out);
    }
}

namespace {

// Holds only while each Channels value equals its number of samples.
Channels channelsOf(int samples) { return Channels(samples); }

} // namespace

RowPixels::RowPixels(const Header &h, std::uint32_t width) : m_samples(h.samples()), m_keyed(h.hasTransparentColour)
{
    m_key = h.transparentColour;
    m_channels = channelsOf(m_samples + (m_keyed ? 1 : 0));
    // The order matters: an 8-bit palette row must not fall through to being passed on as stored,
    // and a keyed 16-bit row must be caught before the 8-bit keyed case.
    if (h.colourType == 3) {
        m_table = PaletteRows(h.depth, h.palette.data(), h.colours, h.alphas.data(), h.alphaCount);
        m_kind = Kind::Table;
    } else if (h.depth < 8 || (h.depth == 8 && h.colourType == 0 && m_keyed)) {
        m_table = GrayRows(h.depth, m_keyed ? int(m_key[0]) : -1);
        m_kind = Kind::Table;
    } else if (h.depth == 16) {
        m_kind = Kind::High16;
    } else if (m_keyed) {
        m_kind = Kind::Keyed8;
    }
    // A palette index becomes three or four bytes whatever the sample count, so the table's
    // channels win, and must do so before the buffer is sized.
    if (m_kind == Kind::Table)
        m_channels = m_table.channels;
    m_out.resize(std::size_t(width) * std::size_t(BytesPerPixel(m_channels)));
}

// The result is either `row` itself or the shared buffer, so it lasts only until the caller's row
// changes or the next call. `width` must not exceed the constructor's.
const std::uint8_t *RowPixels::pixels(const std::uint8_t *row, std::uint32_t width)
{
    const auto samples = std::size_t(m_samples);
    std::uint8_t *out = m_out.data();
    switch (m_kind) {
    case Kind::AsStored:
        return row;
    case Kind::Table:
        ExpandPacked(m_table, row, width, out);
        return out;
    case Kind::High16:
        if (!m_keyed) { // the high bytes alone, in a loop the compiler makes vector code of
            for (std::size_t i = 0; i < std::size_t(width) * samples; ++i)
                out[i] = row[2 * i];
            return out;
        }
        for (std::uint32_t x = 0; x < width; ++x, row += 2 * samples) {
            bool key = m_keyed;
            for (std::size_t c = 0; c < samples; ++c) {
                *out++ = row[2 * c];
                // Compared in all 16 bits: with a key of 0x1234, a sample of 0x1235 also gives
                // 0x12 but stays opaque.
                key = key && Be16(row + 2 * c) == m_key[c];
            }
            if (m_keyed)
                *out++ = key ? 0 : 255;
        }
        return m_out.data();
    case Kind::Keyed8:
        // Takes three samples a pixel for granted; keyed 8-bit gray went to the table instead.
        for (std::uint32_t x = 0; x < width; ++x, row += 3, out += 4) {
            out[0] = row[0], out[1] = row[1], out[2] = row[2];
            out[3] = row[0] == m_key[0] && row[1] == m_key[1] && row[2] == m_key[2] ? 0 : 255;
        }
        return m_out.data();
    }
    return row;
}

void RowPixels::addRow(BoxSampler &sampler, std::uint32_t y, const std::uint8_t *row)
{
    // Entries 0 and 1 of the table, at bytes 0 and 4, are the pixels a clear and a set bit stand
    // for.
    if (m_kind == Kind::Table && m_table.depth == 1) // counted a byte at a time, never expanded
        sampler.addBitRow(y, row, &m_table.table[0], &m_table.table[4]);
    else
        sampler.addRow(y, pixels(row, std::uint32_t(sampler.source().width())));
}

Adam7Grid GridFor(QSize picture, QSize fit)
{
    // Grid pixels a box pixel needs each way before later passes add nothing one would see.
    constexpr int kGridPerBox = 4;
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
        // Rounded up because column 0 and row 0 are always in the grid: 9 columns at step 8 give
        // 2, columns 0 and 8.
        grid.size = QSize(int((width + grid.stepX - 1) / grid.stepX), int((height + grid.stepY - 1) / grid.stepY));
        // For 4000 x 3000 into 152 x 114 the grid must reach 608 x 456: 500 x 375 and 1000 x 375
        // fall short, 1000 x 750 stops at pass 2. An empty fit of 0 x 0 stops at pass 0; if
        // nothing suffices, the last turn leaves the full picture.
        if (grid.size.width() >= kGridPerBox * fit.width() && grid.size.height() >= kGridPerBox * fit.height())
            break;
    }
    return grid;
}

} // namespace velmora::photo::png
