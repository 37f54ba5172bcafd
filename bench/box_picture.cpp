// Not a test: writes the box picture a photo load makes, so bench/box_fidelity.sh can hold it
// against a full decode of the same file.
//   box_picture FILE OUT.png [RATIO]
// RATIO is the screen's device pixel ratio (1 unless given). Prints "W H" of the picture written,
// in its own pixels (twice the box at ratio 2), or the load's failure on standard error.
#include "photo_loading.h"

#include <QCoreApplication>
#include <QImage>

#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: box_picture FILE OUT.png [RATIO]\n");
        return 2;
    }
    const double ratio = argc == 4 ? std::strtod(argv[3], nullptr) : 1.0;
    if (!(ratio >= 1 && ratio <= 4)) {
        std::fprintf(stderr, "box_picture: RATIO from 1 to 4\n");
        return 2;
    }
    QCoreApplication application(argc, argv);
    velmora::SetUpPhotoReaders();
    try {
        const velmora::LoadedPhoto photo =
            velmora::LoadPhotoFromPath(QByteArray(argv[1]), velmora::PhotoBox(velmora::kPhotoBox, ratio));
        if (photo.picture.isNull()) {
            std::fprintf(stderr, "box_picture: %s: no picture (a side fits to 0 pixels)\n", argv[1]);
            return 1;
        }
        // The picture is sRGB already; RGBA keeps any transparency and reads the same everywhere.
        QImage out = photo.picture.convertToFormat(photo.picture.hasAlphaChannel() ? QImage::Format_RGBA8888
                                                                                  : QImage::Format_RGB888);
        out.setDevicePixelRatio(1);
        if (!out.save(QString::fromLocal8Bit(argv[2]), "PNG")) {
            std::fprintf(stderr, "box_picture: cannot write %s\n", argv[2]);
            return 1;
        }
        std::printf("%d %d\n", out.width(), out.height());
    } catch (const velmora::Exception &failure) {
        std::fprintf(stderr, "box_picture: %s: %s\n", argv[1], failure.message().c_str());
        return 1;
    }
    return 0;
}
