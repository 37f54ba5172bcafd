/*
 * Runs a load from probe to finished picture. Drive sizes the box from what the probe found, lets
 * the reader fill a BoxStream, then takes the picture out and turns it upright. The stream's
 * picture comes from a sampler fed with rows or, without one, from setPicture(), and colours are
 * converted only then, on the box. A stop request travels as an ELoadStopped exception, thrown by
 * advance() or between Drive's own steps.
 */
#include "core/driver.h"

#include "core/limits.h"

#include <cmath>
#include <stdexcept>

namespace velmora::photo {

namespace {

// The caller is told at most this often, so a fast load costs it nothing.
constexpr std::chrono::milliseconds kReportEvery{20};

void stopIfAsked(LoadControl *control)
{
    if (control && control->stopRequested())
        throw ELoadStopped();
}

} // namespace

BoxSampler &BoxStream::sampler(QSize raster, Channels channels, RowCost cost)
{
    // A second call destroys the earlier sampler, so references to it must not be kept.
    m_sampler.emplace(raster, m_fit, channels, cost);
    return *m_sampler;
}

void BoxStream::setPicture(QImage fitted) { m_picture = std::move(fitted); }

void BoxStream::advance(std::int64_t done, std::int64_t total)
{
    if (!m_control)
        return;
    // Checked ahead of the 20 ms limit, so a stop takes effect even on calls that report nothing.
    stopIfAsked(m_control);
    const auto now = std::chrono::steady_clock::now();
    if (total > 0 && now - m_lastReport >= kReportEvery) {
        m_lastReport = now;
        m_control->progress(std::min(done, total), total);
    }
}

QImage BoxStream::picture() const
{
    if (m_sampler && m_sampler->channels() == Channels::Cmyk) {
        const std::vector<std::uint8_t> inks = m_sampler->cmykBox();
        if (std::optional<QImage> managed = ConvertCmykToSrgb(inks.data(), m_fit.width(), m_fit.height(), m_colour))
            return *managed;
        return PlainCmykToRgb(inks.data(), m_fit);
    }
    QImage picture = m_sampler ? m_sampler->picture() : m_picture;
    // Without a prepared conversion, or with one for another format, the conversion is built here.
    if (m_colour.any() && !picture.isNull() && !(m_conversion && m_conversion->apply(picture)))
        ConvertToSrgb(picture, m_colour);
    return picture;
}

void BoxStream::prepareColour()
{
    if (m_sampler && m_colour.any() && m_sampler->channels() != Channels::Cmyk)
        m_conversion.emplace(m_colour, m_sampler->pictureFormat());
}

QSize DeviceFit(QSize fit, QSize stored, double ratio)
{
    if (fit.isEmpty() || ratio <= 1)
        return fit;
    const QSize scaled(int(std::lround(fit.width() * ratio)), int(std::lround(fit.height() * ratio)));
    // The fit is applied last, so it wins where it is larger than the stored size.
    return scaled.boundedTo(stored).expandedTo(fit);
}

LoadedPhoto Drive(Reader &reader, PhotoBox box, LoadControl *control)
{
    stopIfAsked(control);
    try {
        const Probe probe = reader.probe();
        limits::CheckPictureSize(probe.stored.width(), probe.stored.height());
        const QSize fit = FitInStoredOrientation(probe.stored, probe.turn, box.size);
        const QSize deviceFit = DeviceFit(fit, probe.stored, box.devicePixelRatio);
        BoxStream out(deviceFit, control);
        reader.stream(out);
        stopIfAsked(control);
        QImage picture = TurnedUpright(out.picture(), probe.turn);
        // The ratio really reached, not the one asked for: 200 pixels for a fit of 152 give 1.32,
        // so the picture still displays 152 wide before turning.
        if (!picture.isNull() && deviceFit != fit)
            picture.setDevicePixelRatio(double(deviceFit.width()) / fit.width());
        return LoadedPhoto{Upright(probe.stored, probe.turn), std::move(picture)};
    } catch (const std::length_error &) { // a container sized from what a library read
        Fail(kUnreadable);
    }
}

} // namespace velmora::photo
