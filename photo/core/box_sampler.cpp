#include "core/box_sampler.h"

#include <algorithm>
#include <bit>

namespace velmora::photo {

namespace {

// Source rows read per box row where skipping saves reading the file: spread over the box row,
// each the centre of its share, so a band of noise is smoothed and lines of a few pixels show.
constexpr std::uint64_t kSkippableRowsPerBoxRow = 8;

// The first source index whose centre falls in box cell `cell`: (2x + 1) * cells >= 2 * cell * source.
std::uint32_t firstOfCell(std::uint64_t cell, std::uint64_t cells, std::uint64_t source)
{
    const std::uint64_t twice = 2 * cell * source;
    if (twice <= cells)
        return 0;
    return std::uint32_t(std::min<std::uint64_t>(source, (twice - cells + 2 * cells - 1) / (2 * cells)));
}

// Set bits among bits [from, to) of a row whose first pixel is the high bit of bits[0].
std::uint64_t onesIn(const std::uint8_t *bits, std::uint64_t from, std::uint64_t to)
{
    std::uint64_t ones = 0;
    for (; from < to && from % 8 != 0; ++from)
        ones += (bits[from / 8] >> (7 - from % 8)) & 1u;
    for (; from + 8 <= to; from += 8)
        ones += unsigned(std::popcount(bits[from / 8]));
    for (; from < to; ++from)
        ones += (bits[from / 8] >> (7 - from % 8)) & 1u;
    return ones;
}

} // namespace

BoxSampler::BoxSampler(QSize source, QSize fit, Channels channels, RowCost cost)
    : m_source(source)
    , m_fit(fit.isEmpty() ? QSize(0, 0) : fit.boundedTo(source))
    , m_channels(BytesPerPixel(channels))
    , m_kind(channels)
    , m_alpha(channels == Channels::GrayAlpha || channels == Channels::Rgba)
    , m_cost(cost)
{
    const auto fw = std::uint64_t(m_fit.width());
    for (std::uint64_t t = 0; t <= fw; ++t)
        m_columnStart.push_back(firstOfCell(t, std::max<std::uint64_t>(fw, 1), std::uint64_t(m_source.width())));
    const size_t cells = size_t(m_fit.width()) * size_t(m_fit.height());
    m_sums.assign(cells * size_t(m_channels), 0);
    m_counts.assign(cells, 0);
}

std::uint32_t BoxSampler::boxRowOf(std::uint32_t y) const
{
    return std::uint32_t((2 * std::uint64_t(y) + 1) * std::uint64_t(m_fit.height()) / (2 * std::uint64_t(m_source.height())));
}

std::uint32_t BoxSampler::firstRowOf(std::uint32_t boxRow) const
{
    return firstOfCell(boxRow, std::uint64_t(m_fit.height()), std::uint64_t(m_source.height()));
}

bool BoxSampler::wantsRow(std::uint32_t y) const
{
    if (m_fit.isEmpty() || y >= std::uint32_t(m_source.height()))
        return false;
    if (m_cost == RowCost::DecodedAnyway)
        return true;
    const std::uint32_t boxRow = boxRowOf(y);
    const std::uint64_t first = firstRowOf(boxRow);
    const std::uint64_t span = firstRowOf(boxRow + 1) - first;
    const std::uint64_t offset = y - first;
    if (span <= kSkippableRowsPerBoxRow)
        return true;
    // The centre row of the share of the span that holds y.
    const std::uint64_t share = offset * kSkippableRowsPerBoxRow / span;
    return offset == (2 * share + 1) * span / (2 * kSkippableRowsPerBoxRow);
}

std::uint32_t BoxSampler::nextWantedRow(std::uint32_t y) const
{
    const auto height = std::uint32_t(m_source.height());
    while (y < height && !wantsRow(y))
        ++y;
    return std::min(y, height);
}

void BoxSampler::addRow(std::uint32_t y, const std::uint8_t *pixels)
{
    addRowPart(y, 0, std::uint32_t(m_source.width()), pixels);
}

// Calls add(cell, from, run) for each box pixel of row y that the columns [x, x + count) cover.
template <class Add>
void BoxSampler::forEachCell(std::uint32_t y, std::uint32_t x, std::uint32_t count, Add add)
{
    const auto width = std::uint32_t(m_source.width());
    if (m_fit.isEmpty() || y >= std::uint32_t(m_source.height()) || x >= width)
        return;
    const std::uint32_t end = x + std::min(count, width - x);
    const size_t boxRow = boxRowOf(y);
    // The box column holding x: the last whose first source column is at or before it.
    size_t t = size_t(std::upper_bound(m_columnStart.begin(), m_columnStart.end(), x) - m_columnStart.begin()) - 1;
    for (; t + 1 < m_columnStart.size() && m_columnStart[t] < end; ++t) {
        const std::uint32_t from = std::max(m_columnStart[t], x);
        const std::uint32_t run = std::min(m_columnStart[t + 1], end) - from;
        const size_t cell = boxRow * size_t(m_fit.width()) + t;
        add(cell, from - x, run);
        m_counts[cell] += run;
    }
}

void BoxSampler::addRowPart(std::uint32_t y, std::uint32_t x, std::uint32_t count, const std::uint8_t *pixels)
{
    const size_t channels = size_t(m_channels);
    forEachCell(y, x, count, [&](size_t cell, std::uint32_t at, std::uint32_t run) {
        addRun(&m_sums[cell * channels], pixels + size_t(at) * channels, run);
    });
}

void BoxSampler::addRowStrided(std::uint32_t y, std::uint32_t x, std::uint32_t step, std::uint32_t count,
                               const std::uint8_t *pixels)
{
    const auto width = std::uint64_t(m_source.width());
    if (m_fit.isEmpty() || y >= std::uint32_t(m_source.height()) || step == 0)
        return;
    const std::uint64_t last = std::min<std::uint64_t>(count, x < width ? (width - x + step - 1) / step : 0);
    // The first of the pixels at or right of `column`.
    const auto firstFrom = [&](std::uint64_t column) {
        return std::min<std::uint64_t>(last, column <= x ? 0 : (column - x + step - 1) / step);
    };
    const size_t channels = size_t(m_channels);
    const size_t boxRow = boxRowOf(y);
    for (size_t t = 0; t + 1 < m_columnStart.size(); ++t) {
        const std::uint64_t from = firstFrom(m_columnStart[t]), to = firstFrom(m_columnStart[t + 1]);
        if (to <= from)
            continue;
        const size_t cell = boxRow * size_t(m_fit.width()) + t;
        addRun(&m_sums[cell * channels], pixels + from * channels, std::uint32_t(to - from));
        m_counts[cell] += to - from;
    }
}

void BoxSampler::addBitRow(std::uint32_t y, const std::uint8_t *bits, const std::uint8_t *zero, const std::uint8_t *one)
{
    addBitRowPart(y, 0, std::uint32_t(m_source.width()), bits, zero, one);
}

void BoxSampler::addBitRowPart(std::uint32_t y, std::uint32_t x, std::uint32_t count, const std::uint8_t *bits,
                               const std::uint8_t *zero, const std::uint8_t *one)
{
    const size_t channels = size_t(m_channels);
    forEachCell(y, x, count, [&](size_t cell, std::uint32_t at, std::uint32_t run) {
        const std::uint64_t ones = onesIn(bits, at, std::uint64_t(at) + run);
        addCopies(&m_sums[cell * channels], one, ones);
        addCopies(&m_sums[cell * channels], zero, run - ones);
    });
}

// `run` pixels summed into one box pixel; with alpha, colour counts by its opacity, so a
// transparent pixel lends its neighbours no colour.
void BoxSampler::addRun(std::uint64_t *sum, const std::uint8_t *pixel, std::uint32_t run) const
{
    const size_t channels = size_t(m_channels);
    const size_t colours = channels - (m_alpha ? 1 : 0);
    if (m_kind == Channels::Rgb || m_kind == Channels::Rgba) { // the common kinds, in registers
        std::uint64_t r = 0, g = 0, b = 0, a = 0;
        if (m_kind == Channels::Rgb) {
            for (std::uint32_t i = 0; i < run; ++i, pixel += 3)
                r += pixel[0], g += pixel[1], b += pixel[2];
        } else {
            for (std::uint32_t i = 0; i < run; ++i, pixel += 4) {
                const std::uint64_t weight = pixel[3];
                r += pixel[0] * weight, g += pixel[1] * weight, b += pixel[2] * weight, a += weight;
            }
            sum[3] += a;
        }
        sum[0] += r, sum[1] += g, sum[2] += b;
        return;
    }
    if (!m_alpha) {
        for (std::uint32_t i = 0; i < run; ++i, pixel += channels) {
            for (size_t c = 0; c < colours; ++c)
                sum[c] += pixel[c];
        }
        return;
    }
    for (std::uint32_t i = 0; i < run; ++i, pixel += channels) {
        const std::uint64_t weight = pixel[colours];
        for (size_t c = 0; c < colours; ++c)
            sum[c] += pixel[c] * weight;
        sum[colours] += weight;
    }
}

// `copies` pixels of one value, as addRun would sum them.
void BoxSampler::addCopies(std::uint64_t *sum, const std::uint8_t *pixel, std::uint64_t copies) const
{
    const size_t channels = size_t(m_channels);
    const size_t colours = channels - (m_alpha ? 1 : 0);
    const std::uint64_t weight = m_alpha ? pixel[colours] : 1;
    for (size_t c = 0; c < colours; ++c)
        sum[c] += pixel[c] * weight * copies;
    if (m_alpha)
        sum[colours] += weight * copies;
}

bool BoxSampler::complete() const
{
    for (int row = 0; row < m_fit.height(); ++row) {
        if (m_counts[size_t(row) * size_t(m_fit.width())] == 0)
            return false;
    }
    return true;
}

// One box pixel: each colour the rounded mean (halves up), weighted by opacity when there is
// alpha; alpha the rounded mean over every pixel.
void BoxSampler::meanOf(size_t cell, std::uint8_t *out) const
{
    const size_t channels = size_t(m_channels);
    const size_t colours = channels - (m_alpha ? 1 : 0);
    const std::uint64_t *sum = &m_sums[cell * channels];
    const std::uint64_t count = std::max<std::uint64_t>(m_counts[cell], 1);
    const std::uint64_t weight = m_alpha ? std::max<std::uint64_t>(sum[colours], 1) : count;
    for (size_t c = 0; c < colours; ++c)
        out[c] = std::uint8_t((sum[c] + weight / 2) / weight);
    if (m_alpha)
        out[colours] = std::uint8_t((sum[colours] + count / 2) / count);
}

QImage::Format BoxSampler::pictureFormat() const
{
    static constexpr QImage::Format kFormats[] = {QImage::Format_Grayscale8, QImage::Format_RGBA8888,
                                                  QImage::Format_RGB888, QImage::Format_RGBA8888};
    return m_kind == Channels::Cmyk ? QImage::Format_Invalid : kFormats[m_channels - 1];
}

QImage BoxSampler::picture() const
{
    if (m_fit.isEmpty() || m_kind == Channels::Cmyk)
        return QImage();
    QImage image(m_fit, pictureFormat());
    for (int y = 0; y < m_fit.height(); ++y) {
        std::uint8_t *out = image.scanLine(y);
        for (int x = 0; x < m_fit.width(); ++x) {
            std::uint8_t mean[4];
            meanOf(size_t(y) * size_t(m_fit.width()) + size_t(x), mean);
            if (m_kind == Channels::GrayAlpha)
                *out++ = mean[0], *out++ = mean[0], *out++ = mean[0], *out++ = mean[1];
            else
                out = std::copy_n(mean, m_channels, out);
        }
    }
    return image;
}

std::vector<std::uint8_t> BoxSampler::cmykBox() const
{
    std::vector<std::uint8_t> inks(size_t(m_fit.width()) * size_t(m_fit.height()) * 4);
    for (size_t cell = 0; m_kind == Channels::Cmyk && cell < m_counts.size(); ++cell)
        meanOf(cell, &inks[cell * 4]);
    return inks;
}

} // namespace velmora::photo
