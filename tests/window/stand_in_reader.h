// A photo reader for the window's tests whose file arrives as slowly as the test likes: it reports
// `steps` pieces `stepMs` apart, then waits at a gate until the test opens it (a read blocked on
// a slow share; at most kGateMs, so a broken window fails its test rather than hang it), then
// returns a 4000 x 3000 photo or fails with `failure`. What it saw is kept in a log the test
// reads from its own thread.
#pragma once

#include "background_load.h"

#include <QCoreApplication>
#include <QImage>
#include <QThread>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

struct ReaderLog {
    std::atomic<bool> gateOpen{false};
    std::atomic<bool> started{false};
    std::atomic<bool> returned{false};
    std::atomic<bool> askedToStop{false}; // seen by the reader, whether it honoured it or not
    std::atomic<bool> onItsOwnThread{false};

    void openGate() { gateOpen.store(true); }
};

struct StandInReader {
    int steps = 0;
    int stepMs = 5;
    bool gated = true;
    bool honoursStop = true;
    std::string failure; // empty: the photo
    std::shared_ptr<ReaderLog> log = std::make_shared<ReaderLog>();

    static constexpr QSize kPixels{4000, 3000};
    static constexpr int kGateMs = 20000;

    velmora::PhotoLoader loader() const
    {
        return [how = *this](const QString &, velmora::PhotoBox, velmora::LoadControl *control) {
            return how.read(*control);
        };
    }

private:
    // Sleeps one step; true when the reader is to stop there.
    bool step(velmora::LoadControl &control) const
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(stepMs));
        if (control.stopRequested())
            log->askedToStop.store(true);
        return honoursStop && control.stopRequested();
    }

    velmora::LoadedPhoto read(velmora::LoadControl &control) const
    {
        struct Returned {
            ReaderLog &log;
            ~Returned() { log.returned.store(true); }
        } returned{*log};
        log->onItsOwnThread.store(QThread::currentThread() != QCoreApplication::instance()->thread());
        log->started.store(true);
        for (int done = 1; done <= steps; ++done) {
            if (step(control))
                throw velmora::ELoadStopped();
            control.progress(done, steps);
        }
        for (int waited = 0; gated && !log->gateOpen.load() && waited < kGateMs; waited += stepMs)
            if (step(control))
                throw velmora::ELoadStopped();
        if (control.stopRequested())
            log->askedToStop.store(true);
        if (!failure.empty())
            throw velmora::EInvalidGraphic(failure);
        QImage picture(152, 114, QImage::Format_RGB32);
        picture.fill(Qt::red);
        return {kPixels, picture};
    }
};
