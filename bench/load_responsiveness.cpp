// Not a test: how the window fares while a photo loads on its own thread.
//   load_responsiveness LARGE_PHOTO [SMALL_PHOTO] [RUNS]
// 1. LARGE_PHOTO is loaded in the window, with the real readers, while a 1 ms timer runs on the
//    window's thread: the longest gap between its ticks is the longest the window was away from
//    its event loop (starting the load, bar and paints, showing the result). The same photo read
//    on the window's thread, as before, is timed beside it: that was the freeze. Then the load
//    is stopped a third of the way in, and the time the reader takes to notice is printed.
// 2. SMALL_PHOTO (640 x 480 PNG made in a scratch folder when not given) is loaded RUNS times
//    (500) through BackgroundLoad: the thread hop is the time from the start to the reader's first
//    line plus the time from its return to the result on the window's thread. Median, 95th
//    percentile and worst, beside the reader's own time.
// Runs offscreen unless QT_QPA_PLATFORM says otherwise.
#include "background_load.h"
#include "main_window.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

namespace {

double ms(qint64 nanoseconds) { return double(nanoseconds) / 1e6; }

// The thread's own processor time: what it worked, not what it waited for a core.
qint64 threadCpuNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// How long the window's thread stayed away from its event loop while `work` started and until
// `done` said so: the longest gap between the ticks of a 1 ms timer (the start counts as one),
// in wall time and in the thread's own processor time. On a machine whose cores are busy with
// other work the first includes waiting for a core; the second is what the window itself did.
struct Away {
    qint64 wall = 0;
    qint64 working = 0;
    qint64 took = 0;
};

Away longestAway(const std::function<void()> &work, const std::function<bool()> &done)
{
    Away away;
    QElapsedTimer clock;
    qint64 lastTick = 0;
    qint64 lastCpu = 0;
    QEventLoop loop;
    QTimer ticks;
    ticks.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        const qint64 cpu = threadCpuNanoseconds();
        away.wall = std::max(away.wall, now - lastTick);
        away.working = std::max(away.working, cpu - lastCpu);
        lastTick = now;
        lastCpu = cpu;
        if (done())
            loop.quit();
    });
    const qint64 cpuAtStart = threadCpuNanoseconds();
    clock.start();
    work();
    away.wall = lastTick = clock.nsecsElapsed();
    away.working = (lastCpu = threadCpuNanoseconds()) - cpuAtStart;
    ticks.start(1);
    loop.exec();
    away.took = clock.nsecsElapsed();
    return away;
}

void windowDuringALoad(const QString &photo)
{
    TForm1 form;
    form.show();
    QTest::qWait(200); // shown and painted
    const Away loading = longestAway([&] { form.LoadPhotoFile(photo); }, [&] { return !form.isLoading(); });
    // The same span with nothing loading: what the machine itself costs the window.
    QElapsedTimer idleClock;
    const Away idle = longestAway([&] { idleClock.start(); }, [&] { return idleClock.nsecsElapsed() > loading.took; });
    const qint64 loadTime = loading.took;
    std::printf("large photo: %.0f ms to load on its own thread; meanwhile the window's thread was away from its\n"
                "  event loop %.1f ms at the longest, working %.1f ms of it at the most (over as long a time\n"
                "  with nothing loading: %.1f ms, working %.1f ms; a frame is 16.7 ms)\n",
                ms(loadTime), ms(loading.wall), ms(loading.working), ms(idle.wall), ms(idle.working));

    QElapsedTimer clock;
    clock.start();
    velmora::LoadPhoto(photo);
    const qint64 onTheWindowsThread = clock.nsecsElapsed();
    std::printf("  the same photo read on the window's thread, as before: %.0f ms frozen\n", ms(onTheWindowsThread));

    // Escape a third of the way in: how long the reader goes on before it notices.
    form.LoadPhotoFile(photo);
    QTest::qWait(int(ms(loadTime) / 3));
    clock.restart();
    form.StopLoading();
    while (!velmora::JoinLoadThreads())
        QThread::usleep(100);
    std::printf("  stopped a third of the way in, the reader ended %.1f ms later\n", ms(clock.nsecsElapsed()));
}

struct Times {
    std::vector<double> hop, reader;
};

void report(const char *name, std::vector<double> &values)
{
    std::sort(values.begin(), values.end());
    const auto at = [&](double share) { return values[size_t(share * double(values.size() - 1))]; };
    std::printf("  %-7s fastest %.3f ms, median %.3f ms, 95%% %.3f ms, worst %.3f ms\n", name, values.front(),
                at(0.5), at(0.95), values.back());
}

void threadHop(const QString &photo, int runs)
{
    QObject receiver;
    QElapsedTimer clock;
    clock.start();
    Times times;
    for (int run = 0; run < runs; ++run) {
        qint64 started = 0, entered = 0, left = 0, arrived = 0;
        QEventLoop loop;
        auto reader = [&](const QString &name, velmora::PhotoBox box, velmora::LoadControl *control) {
            entered = clock.nsecsElapsed();
            velmora::LoadedPhoto photoRead = velmora::LoadPhoto(name, box, control);
            left = clock.nsecsElapsed();
            return photoRead;
        };
        started = clock.nsecsElapsed();
        velmora::BackgroundLoad load(reader, photo, velmora::PhotoBox(), &receiver, [&](velmora::LoadOutcome) {
            arrived = clock.nsecsElapsed();
            loop.quit();
        });
        loop.exec();
        times.hop.push_back(ms((entered - started) + (arrived - left)));
        times.reader.push_back(ms(left - entered));
    }
    std::printf("small photo, %d loads:\n", runs);
    report("hop", times.hop);
    report("reader", times.reader);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() < 2) {
        std::fprintf(stderr, "usage: load_responsiveness LARGE_PHOTO [SMALL_PHOTO] [RUNS]\n");
        return 2;
    }
    velmora::SetUpPhotoReaders();
    QTemporaryDir scratch;
    QString small = arguments.value(2);
    if (small.isEmpty()) {
        small = scratch.filePath(QStringLiteral("small.png"));
        QImage image(640, 480, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        QImageWriter(small).write(image);
    }
    velmora::LoadPhoto(small); // the readers' libraries and tables ready, as after a first photo
    windowDuringALoad(arguments[1]);
    threadHop(small, arguments.size() > 3 ? arguments[3].toInt() : 500);
    return 0;
}
