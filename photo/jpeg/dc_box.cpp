#include "jpeg/dc_box.h"

#include <algorithm>
#include <cmath>

namespace velmora::photo::jpeg {

namespace {

// The box cells [first, end) that the span [from, to) of `whole` pixels covers, for `cells` cells;
// the span is given in units of 1/`scale` pixel.
std::pair<std::uint32_t, std::uint32_t> cellsOf(std::uint64_t from, std::uint64_t to, std::uint64_t scale,
                                                std::uint64_t whole, std::uint64_t cells)
{
    const std::uint64_t first = from * cells / (scale * whole);
    const std::uint64_t end = std::min(cells, (to * cells + scale * whole - 1) / (scale * whole));
    return {std::uint32_t(std::min(first, cells - 1)), std::uint32_t(std::max(end, first + 1))};
}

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

JpegDcBox::JpegDcBox(const JpegFrame &frame, QSize fit)
    : m_frame(frame), m_fit(fit), m_planes(frame.components.size())
{
    const auto cells = std::size_t(fit.width()) * std::size_t(fit.height());
    for (std::size_t c = 0; c < m_planes.size(); ++c) {
        Plane &plane = m_planes[c];
        plane.columns = frame.blockColumns(c);
        plane.rows = frame.blockRows(c);
        const auto scale = std::uint64_t(frame.components[c].h);
        for (std::uint64_t x = 0; x < plane.columns; ++x)
            plane.columnCells.push_back(cellsOf(8 * x * std::uint64_t(frame.maxH()), 8 * (x + 1) * std::uint64_t(frame.maxH()),
                                                scale, std::uint64_t(frame.size.width()), std::uint64_t(fit.width())));
        plane.sums.assign(cells, 0);
        plane.counts.assign(cells, 0);
    }
}

void JpegDcBox::add(std::size_t c, std::uint32_t column, std::uint32_t row, int value)
{
    Plane &plane = m_planes[c];
    if (column >= plane.columns || row >= plane.rows)
        return;
    if (row != plane.cachedRow) {
        const std::uint64_t maxV = std::uint64_t(m_frame.maxV());
        plane.rowCells = cellsOf(8 * std::uint64_t(row) * maxV, 8 * (std::uint64_t(row) + 1) * maxV,
                                 std::uint64_t(m_frame.components[c].v), std::uint64_t(m_frame.size.height()),
                                 std::uint64_t(m_fit.height()));
        plane.cachedRow = row;
    }
    const auto [left, right] = plane.columnCells[column];
    const auto pixel = std::uint64_t(std::clamp(value, 0, 255));
    for (std::uint32_t y = plane.rowCells.first; y < plane.rowCells.second; ++y) {
        const std::size_t line = std::size_t(y) * std::size_t(m_fit.width());
        for (std::uint32_t x = left; x < right; ++x) {
            plane.sums[line + x] += pixel;
            ++plane.counts[line + x];
        }
    }
}

double JpegDcBox::average(const Plane &plane, std::size_t cell) const
{
    return plane.counts[cell] == 0 ? 128.0 : double(plane.sums[cell]) / double(plane.counts[cell]);
}

// The colour of box pixel `cell`: gray, R G B, or C M Y K as stored (YCCK made CMYK).
void JpegDcBox::colourAt(std::size_t cell, double out[4]) const
{
    double v[4] = {};
    for (std::size_t c = 0; c < m_planes.size() && c < 4; ++c)
        v[c] = average(m_planes[c], cell);
    out[0] = v[0], out[1] = v[1], out[2] = v[2], out[3] = v[3];
    if (m_frame.colours == JpegColours::YCbCr || m_frame.colours == JpegColours::Ycck) {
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
            inks.push_back(m_frame.inverted ? std::uint8_t(255 - stored) : stored);
        }
    }
    return inks;
}

} // namespace velmora::photo::jpeg
