#include "core/driver.h"

#include "core/limits.h"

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

BoxSampler &BoxStream::sampler(QSize raster, Channels channels)
{
    m_sampler.emplace(raster, m_fit, channels);
    return *m_sampler;
}

void BoxStream::setPicture(QImage fitted) { m_picture = std::move(fitted); }

void BoxStream::advance(std::int64_t done, std::int64_t total)
{
    if (!m_control)
        return;
    stopIfAsked(m_control);
    const auto now = std::chrono::steady_clock::now();
    if (total > 0 && now - m_lastReport >= kReportEvery) {
        m_lastReport = now;
        m_control->progress(std::min(done, total), total);
    }
}

QImage BoxStream::picture() const { return m_sampler ? m_sampler->picture() : m_picture; }

LoadedPhoto Drive(Reader &reader, QSize box, LoadControl *control)
{
    stopIfAsked(control);
    try {
        const Probe probe = reader.probe();
        limits::CheckPictureSize(probe.stored.width(), probe.stored.height());
        BoxStream out(FitInStoredOrientation(probe.stored, probe.turn, box), control);
        reader.stream(out);
        stopIfAsked(control);
        return LoadedPhoto{Upright(probe.stored, probe.turn), TurnedUpright(out.picture(), probe.turn)};
    } catch (const std::length_error &) { // a container sized from what a library read
        Fail(kUnreadable);
    }
}

} // namespace velmora::photo
