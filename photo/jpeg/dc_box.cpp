/*
 * Averages blocks of one value each into a small picture, component by component. The constructor
 * works out once which cells each block column and row touches and with what weight; add() then
 * multiplies the two weights and accumulates value times area beside the area itself. Since both
 * are plain sums, blocks may arrive in any order and from separate scans. Averages and colour
 * conversion wait until picture() or inks() is called, so these give the full result only when
 * every component's blocks are in.
 */
#include "jpeg/dc_box.h"

#include <algorithm>
#include <cmath>

namespace velmora::photo::jpeg {

namespace {

// The cells a block covers along one side, each weighed by how much of it the block covers: block
// `index` of `size` pixels, in units of 1/`scale` pixel (a chroma block of 4:2:0 spans 16 pixels),
// of a side of `whole` pixels drawn in `cells` cells. Coordinates are scaled by scale * cells so
// that block and cell edges are whole numbers; what lies past the side's end (padding) counts not.
JpegDcBox::Span spanOf(std::uint64_t index, std::uint64_t size, std::uint64_t scale, std::uint64_t whole,
                       std::uint64_t cells, std::vector<std::uint64_t> &weights)
{
    // With 20 pixels in 2 cells, scale 1 and blocks of 8, a cell is 20 units and the side 40.
    // Block 1 runs from 16 to 32 and weighs 4 in cell 0 and 12 in cell 1; block 2 is cut at 40 and
    // weighs 8 in cell 1, which fills that cell's 20.
    const std::uint64_t cell = whole * scale, end = whole * scale * cells;
    const std::uint64_t from = index * size * cells, to = std::min(end, (index + 1) * size * cells);
    // The span keeps an index into the table, not a pointer, because the table still grows as
    // later spans are added and may move.
    JpegDcBox::Span span{std::uint32_t(std::min(from / cell, cells)), 0, weights.size()};
    for (std::uint64_t k = span.first; k < cells && k * cell < to; ++k, ++span.count)
        weights.push_back(std::min(to, (k + 1) * cell) - std::max(from, k * cell));
    return span;
}

// Colour conversion can leave 0..255, so the value is limited before it is narrowed to a byte,
// which would otherwise wrap.
std::uint8_t clamped(double value) { return std::uint8_t(std::clamp(std::lround(value), 0L, 255L)); }

} // namespace

int JpegFrame::maxH() const
{
    int most = 1;
    for (const JpegComponent &c : components)
        most = std::max(most, c.h);
    return most;
}

int JpegFrame::maxV() const
{
    int most = 1;
    for (const JpegComponent &c : components)
        most = std::max(most, c.v);
    return most;
}

// Rounds up twice, to whole samples and then to whole blocks: 17 pixels with h = 1 under a maximum
// of 2 are 9 samples, so 2 blocks.
std::uint32_t JpegFrame::blockColumns(std::size_t c) const
{
    const std::uint64_t samples = (std::uint64_t(size.width()) * std::uint64_t(components[c].h) + std::uint64_t(maxH()) - 1)
                                  / std::uint64_t(maxH());
    return std::uint32_t((samples + 7) / 8);
}

std::uint32_t JpegFrame::blockRows(std::size_t c) const
{
    const std::uint64_t samples = (std::uint64_t(size.height()) * std::uint64_t(components[c].v) + std::uint64_t(maxV()) - 1)
                                  / std::uint64_t(maxV());
    return std::uint32_t((samples + 7) / 8);
}

// A block's size is given as 8 * maxH over the component's own h, which stays exact for factors
// that don't divide evenly: with maxH = 2, luma (h = 2) spans 8 pixels and chroma (h = 1) spans
// 16. Column and row spans share the plane's one weight table.
JpegDcBox::JpegDcBox(const JpegFrame &frame, QSize fit)
    : m_frame(frame), m_fit(fit), m_planes(frame.components.size())
{
    const auto cells = std::size_t(fit.width()) * std::size_t(fit.height());
    for (std::size_t c = 0; c < m_planes.size(); ++c) {
        Plane &plane = m_planes[c];
        plane.columns = frame.blockColumns(c);
        plane.rows = frame.blockRows(c);
        for (std::uint64_t x = 0; x < plane.columns; ++x)
            plane.columnSpans.push_back(spanOf(x, 8 * std::uint64_t(frame.maxH()), std::uint64_t(frame.components[c].h),
                                               std::uint64_t(frame.size.width()), std::uint64_t(fit.width()), plane.weights));
        for (std::uint64_t y = 0; y < plane.rows; ++y)
            plane.rowSpans.push_back(spanOf(y, 8 * std::uint64_t(frame.maxV()), std::uint64_t(frame.components[c].v),
                                            std::uint64_t(frame.size.height()), std::uint64_t(fit.height()), plane.weights));
        plane.sums.assign(cells, 0);
        plane.totals.assign(cells, 0);
    }
}

void JpegDcBox::add(std::size_t c, std::uint32_t column, std::uint32_t row, int value)
{
    Plane &plane = m_planes[c];
    // Interleaved scans fill whole MCUs, so blocks past the component's real columns or rows do
    // arrive here; they have no span to look up.
    if (column >= plane.columns || row >= plane.rows)
        return;
    const Span across = plane.columnSpans[column], down = plane.rowSpans[row];
    const auto pixel = std::uint64_t(std::clamp(value, 0, 255));
    for (std::uint32_t j = 0; j < down.count; ++j) {
        const std::uint64_t height = plane.weights[down.weights + j];
        const std::size_t line = std::size_t(down.first + j) * std::size_t(m_fit.width()) + across.first;
        for (std::uint32_t i = 0; i < across.count; ++i) {
            // The covered area is the product of the two side weights: 12 across and 4 down add 48
            // to the total and 48 times the value to the sum.
            const std::uint64_t area = height * plane.weights[across.weights + i];
            plane.sums[line + i] += pixel * area;
            plane.totals[line + i] += area;
        }
    }
}

double JpegDcBox::average(const Plane &plane, std::size_t cell) const
{
    // A cell that no block has reached gets 128, mid-gray for luma and no colour for chroma, and
    // the division by zero is avoided.
    return plane.totals[cell] == 0 ? 128.0 : double(plane.sums[cell]) / double(plane.totals[cell]);
}

// The colour of box pixel `cell`: gray, R G B, or C M Y K as stored (YCCK made CMYK).
void JpegDcBox::colourAt(std::size_t cell, double out[4]) const
{
    // Components the frame doesn't have stay 0.
    double v[4] = {};
    for (std::size_t c = 0; c < m_planes.size() && c < 4; ++c)
        v[c] = average(m_planes[c], cell);
    out[0] = v[0], out[1] = v[1], out[2] = v[2], out[3] = v[3];
    if (m_frame.colours == JpegColours::YCbCr || m_frame.colours == JpegColours::Ycck) {
        // Y = 100, Cb = 128, Cr = 228 give red 240.2, green about 28.6 and blue 100. For YCCK the
        // fourth value, K, is left as it was.
        out[0] = v[0] + 1.402 * (v[2] - 128);
        out[1] = v[0] - 0.344136 * (v[1] - 128) - 0.714136 * (v[2] - 128);
        out[2] = v[0] + 1.772 * (v[1] - 128);
    }
    if (m_frame.colours == JpegColours::Ycck) // YCC codes 255 - C, M, Y as stored, as libjpeg turns it
        for (int c = 0; c < 3; ++c)
            out[c] = 255 - std::clamp(out[c], 0.0, 255.0);
}

QImage JpegDcBox::picture() const
{
    const bool gray = m_frame.colours == JpegColours::Gray;
    QImage image(m_fit, gray ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
    for (int y = 0; y < m_fit.height(); ++y) {
        // The row pointer is fetched anew for each line because QImage pads rows to a multiple of
        // 4 bytes, which three bytes a pixel need not fill.
        std::uint8_t *out = image.scanLine(y);
        for (int x = 0; x < m_fit.width(); ++x) {
            double colour[4];
            colourAt(std::size_t(y) * std::size_t(m_fit.width()) + std::size_t(x), colour);
            for (int c = 0; c < (gray ? 1 : 3); ++c)
                *out++ = clamped(colour[c]);
        }
    }
    return image;
}

std::vector<std::uint8_t> JpegDcBox::inks() const
{
    std::vector<std::uint8_t> inks;
    const std::size_t cells = std::size_t(m_fit.width()) * std::size_t(m_fit.height());
    inks.reserve(cells * 4);
    for (std::size_t cell = 0; cell < cells; ++cell) {
        double colour[4];
        colourAt(cell, colour);
        for (double value : colour) {
            const std::uint8_t stored = clamped(value);
            // In an inverted file a stored 255 means no ink and becomes 0. The flip comes after
            // rounding and applies to K as well.
            inks.push_back(m_frame.inverted ? std::uint8_t(255 - stored) : stored);
        }
    }
    return inks;
}

} // namespace velmora::photo::jpeg
