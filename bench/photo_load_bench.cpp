// Runs exactly the window's load path (pixel size and the picture for the box) on each file
// given, and prints what it found, so the whole process can be timed against other tools.
#include "photo_loading.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    velmora::SetUpPhotoReaders();
    int status = 0;
    const QStringList files = QCoreApplication::arguments().mid(1);
    for (const QString &file : files) {
        try {
            const velmora::LoadedPhoto photo = velmora::LoadPhoto(file);
            std::printf("%s: %d x %d, picture %d x %d\n", qPrintable(file), photo.pixelSize.width(),
                        photo.pixelSize.height(), photo.picture.width(), photo.picture.height());
        } catch (const velmora::Exception &failure) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(file), failure.what());
            status = 1;
        }
    }
    return status;
}
