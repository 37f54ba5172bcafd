#include "core/box_sampler.h"

#include <algorithm>

namespace velmora::photo {

BoxSampler::BoxSampler(QSize source, QSize fit, Channels channels)
    : m_source(source)
    , m_fit(fit.isEmpty() ? QSize(0, 0) : fit.boundedTo(source))
    , m_channels(int(channels))
    , m_alpha(channels == Channels::GrayAlpha || channels == Channels::Rgba)
{
    const auto fw = std::uint64_t(m_fit.width());
    const auto sw = std::uint64_t(m_source.width());
    for (std::uint64_t t = 0; t <= fw; ++t) // source column x falls in box column x * fw / sw
        m_columnStart.push_back(std::uint32_t((t * sw + fw - 1) / std::max<std::uint64_t>(fw, 1)));
    const size_t cells = size_t(m_fit.width()) * size_t(m_fit.height());
    m_sums.assign(cells * size_t(m_channels), 0);
    m_counts.assign(cells, 0);
}

std::uint32_t BoxSampler::boxRowOf(std::uint32_t y) const
{
    return std::uint32_t(std::uint64_t(y) * std::uint64_t(m_fit.height()) / std::uint64_t(m_source.height()));
}

std::uint32_t BoxSampler::firstRowOf(std::uint32_t boxRow) const
{
    const auto fh = std::uint64_t(m_fit.height());
    return std::uint32_t((std::uint64_t(boxRow) * std::uint64_t(m_source.height()) + fh - 1) / fh);
}

bool BoxSampler::wantsRow(std::uint32_t y) const
{
    if (m_fit.isEmpty() || y >= std::uint32_t(m_source.height()))
        return false;
    const std::uint32_t boxRow = boxRowOf(y);
    const std::uint64_t first = firstRowOf(boxRow);
    const std::uint64_t span = firstRowOf(boxRow + 1) - first;
    const std::uint64_t offset = y - first;
    // The first row of each of kRowsPerBoxRow equal parts of the span.
    return offset == 0 || offset * kRowsPerBoxRow / span != (offset - 1) * kRowsPerBoxRow / span;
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

void BoxSampler::addRowPart(std::uint32_t y, std::uint32_t x, std::uint32_t count, const std::uint8_t *pixels)
{
    const auto width = std::uint32_t(m_source.width());
    if (!wantsRow(y) || x >= width)
        return;
    const std::uint32_t end = x + std::min(count, width - x);
    const size_t boxRow = boxRowOf(y);
    const size_t channels = size_t(m_channels);
    // The box column holding x: the last whose first source column is at or before it.
    size_t t = size_t(std::upper_bound(m_columnStart.begin(), m_columnStart.end(), x) - m_columnStart.begin()) - 1;
    for (; t + 1 < m_columnStart.size() && m_columnStart[t] < end; ++t) {
        const std::uint32_t from = std::max(m_columnStart[t], x);
        const std::uint32_t run = std::min(m_columnStart[t + 1], end) - from;
        const size_t cell = boxRow * size_t(m_fit.width()) + t;
        addRun(&m_sums[cell * channels], pixels + size_t(from - x) * channels, run);
        m_counts[cell] += run;
    }
}

// `run` pixels summed into one box pixel; with alpha, colour counts by its opacity, so a
// transparent pixel lends its neighbours no colour.
void BoxSampler::addRun(std::uint64_t *sum, const std::uint8_t *pixel, std::uint32_t run) const
{
    const size_t channels = size_t(m_channels);
    const size_t colours = channels - (m_alpha ? 1 : 0);
    for (std::uint32_t i = 0; i < run; ++i, pixel += channels) {
        const std::uint64_t weight = m_alpha ? pixel[colours] : 1;
        for (size_t c = 0; c < colours; ++c)
            sum[c] += pixel[c] * weight;
        if (m_alpha)
            sum[colours] += pixel[colours];
    }
}

bool BoxSampler::complete() const
{
    for (int row = 0; row < m_fit.height(); ++row) {
        if (m_counts[size_t(row) * size_t(m_fit.width())] == 0)
            return false;
    }
    return true;
}

QImage BoxSampler::picture() const
{
    if (m_fit.isEmpty())
        return QImage();
    static constexpr QImage::Format kFormats[] = {QImage::Format_Grayscale8, QImage::Format_RGBA8888,
                                                  QImage::Format_RGB888, QImage::Format_RGBA8888};
    QImage image(m_fit, kFormats[m_channels - 1]);
    const size_t channels = size_t(m_channels);
    const bool alpha = m_alpha;
    for (int y = 0; y < m_fit.height(); ++y) {
        std::uint8_t *out = image.scanLine(y);
        for (int x = 0; x < m_fit.width(); ++x) {
            const size_t cell = size_t(y) * size_t(m_fit.width()) + size_t(x);
            const std::uint64_t *sum = &m_sums[cell * channels];
            const std::uint64_t count = std::max<std::uint64_t>(m_counts[cell], 1);
            const std::uint64_t weight = alpha ? std::max<std::uint64_t>(sum[channels - 1], 1) : count;
            std::uint8_t colour[3];
            for (size_t c = 0; c + (alpha ? 1 : 0) < channels; ++c)
                colour[c] = std::uint8_t((sum[c] + weight / 2) / weight);
            const auto a = std::uint8_t(alpha ? (sum[channels - 1] + count / 2) / count : 255);
            if (m_channels == 2) {
                *out++ = colour[0], *out++ = colour[0], *out++ = colour[0], *out++ = a;
            } else {
                for (size_t c = 0; c + (alpha ? 1 : 0) < channels; ++c)
                    *out++ = colour[c];
                if (alpha)
                    *out++ = a;
            }
        }
    }
    return image;
}

} // namespace velmora::photo
