// `velmora` as built, except that every photo arrives slowly, as from a slow share or memory card:
// the real-window check needs loads that last. The file is read in 100 pieces spread over
// VELMORA_TEST_LOAD_SECONDS (3 by default), each reported as bytes done, stopping between pieces
// when asked; then the real reader decodes it from the start. A test program only: the program
// that is installed has no such setting.
#include "photo_loading.h"
#include "program.h"

#include <QByteArray>
#include <QFile>

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

constexpr int kPieces = 100;

velmora::LoadedPhoto readSlowly(const QString &fileName, velmora::PhotoBox box, velmora::LoadControl *control,
                                std::chrono::duration<double> lasting)
{
    QFile file(fileName);
    if (file.open(QIODevice::ReadOnly)) { // else the reader below says why
        const qint64 total = std::max<qint64>(file.size(), 1);
        for (int piece = 1; piece <= kPieces; ++piece) {
            std::this_thread::sleep_for(lasting / kPieces);
            if (control->stopRequested())
                throw velmora::ELoadStopped();
            file.read(total * piece / kPieces - file.pos());
            control->progress(total * piece / kPieces, total);
        }
    }
    return velmora::LoadPhoto(fileName, box, control);
}

} // namespace

int main(int argc, char **argv)
{
    const double seconds = qEnvironmentVariable("VELMORA_TEST_LOAD_SECONDS", QStringLiteral("3")).toDouble();
    const std::chrono::duration<double> lasting(seconds);
    return velmora::RunVelmora(argc, argv, [lasting](const QString &fileName, velmora::PhotoBox box, velmora::LoadControl *control) {
        return readSlowly(fileName, box, control, lasting);
    });
}
