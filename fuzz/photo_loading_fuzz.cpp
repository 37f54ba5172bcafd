// Any file contents under any known extension (or none) either load or raise one of the
// loader's failures, without a crash, a hang or a runaway allocation.
#include "photo_loading.h"
#include "png/png_tail.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <unistd.h>

namespace {

const char *const kNames[] = {"f.bmp", "f.xpm", "f.png", "f.pbm", "f.pgm", "f.ppm", "f.ico", "f.icns",
                              "f.cur", "f.jpeg", "f.jpg", "f.tif", "f.tiff", "f.gif", "f"};
QString g_dir;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication application(*argc, *argv);
    velmora::SetUpPhotoReaders();
    // A PNG's stream inflated from both ends, from 4 MiB of rows on (not 32): within a fuzzer's
    // input size. The start waits for the tail's word, so that a run repeats.
    velmora::photo::png::StreamTail::SetTuningForTests(1 << 20, 1 << 20, true);
    g_dir = QDir::tempPath() + "/velmora-fuzz-" + QString::number(getpid());
    QDir().mkpath(g_dir);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char *data, size_t size)
{
    if (size == 0)
        return 0;
    const QString path = g_dir + "/" + kNames[data[0] % (sizeof kNames / sizeof *kNames)];
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    file.write(reinterpret_cast<const char *>(data + 1), qint64(size - 1));
    file.close();
    try {
        const velmora::LoadedPhoto photo = velmora::LoadPhoto(path);
        if (photo.picture.width() > velmora::kPhotoBox.width() || photo.picture.height() > velmora::kPhotoBox.height())
            abort();
    } catch (const velmora::Exception &) {
    }
    return 0;
}
