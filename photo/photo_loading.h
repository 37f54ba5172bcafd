// Photo files: the pixel size a photo prints at, and a picture small enough for the photo box.
// Uses QtGui only, so the command line reads photos exactly as the window does. Two libraries
// offer these functions: velmora::photo holds the readers; velmora::photo_on_demand, the
// window's, loads the same readers as a module at the first photo (photo_module.h).
//
// The format is chosen by the file name's extension, ignoring case; a known extension is
// trusted whatever the contents. A name without an extension is recognised by its contents.
// Photos carrying an orientation (a phone's portrait photo) count upright.
//
// Failures (velmora::Exception): EFOpenError "Unable to open file \"<name>\"";
// EInvalidGraphic "Unknown picture extension", "Unknown picture format", or the reader's own
// message for damaged contents.
#pragma once

#include "failures.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <cstdint>

namespace velmora {

class EFOpenError : public Exception {
public:
    using Exception::Exception;
};

class EInvalidGraphic : public Exception {
public:
    using Exception::Exception;
};

inline constexpr QSize kPhotoBox{152, 150};

struct LoadedPhoto {
    QSize pixelSize; // what Edit2 and Edit3 receive
    QImage picture;  // already fitted into the box; null when a side fits to 0 pixels
};

// A load asked to stop (LoadControl::stopRequested) ends with this; nothing of it is kept.
class ELoadStopped : public Exception {
public:
    ELoadStopped() : Exception("Loading stopped") {}
};

// What a caller may ask of a load that runs on another thread: how far it is, and to stop.
// Both are called on the loading thread, between rows, strips, tiles or scans, and must not
// throw; progress() at most every few milliseconds, so it may post an event each time.
class LoadControl {
public:
    virtual ~LoadControl() = default;
    // `done` of `total` units (rows, or bytes of the file) are read; total > 0.
    virtual void progress(std::int64_t done, std::int64_t total) noexcept { (void)done, (void)total; }
    // True ends the load with ELoadStopped at the next row, strip, tile or scan.
    virtual bool stopRequested() const noexcept { return false; }
};

// Reads the pixel size from the header and decodes only what the box needs.
//   LoadPhoto("4000x3000.jpg")           -> {4000 x 3000, 152 x 114 picture}
//   LoadPhoto("portrait, turned 90°.jpg") -> {3000 x 4000, 112 x 150 picture}
//   LoadPhoto("notes.txt")               -> EInvalidGraphic "Unknown picture extension"
//   LoadPhoto(name, kPhotoBox, &control) -> as above, reporting to `control`; ELoadStopped once
//                                           control.stopRequested() says so
LoadedPhoto LoadPhoto(const QString &fileName, QSize box = kPhotoBox, LoadControl *control = nullptr);

// The same for a name as the system gives it (bytes, UTF-8 or not), as a command line receives it.
LoadedPhoto LoadPhotoFromPath(const QByteArray &path, QSize box = kPhotoBox, LoadControl *control = nullptr);

// Process-wide settings of Qt's image readers that every load relies on; call once at start-up,
// before the first LoadPhoto.
void SetUpPhotoReaders();

// The size a picture is drawn at in the box: shrunk to the box's width, then to its height if
// still too tall, cutting toward zero; never enlarged.
//   2048 x 1536 -> 152 x 114;  1536 x 2048 -> 112 x 150;  153 x 10 -> 152 x 9;  93 x 93 -> 93 x 93
QSize FitIntoBox(QSize picture, QSize box = kPhotoBox);

} // namespace velmora
