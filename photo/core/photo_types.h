// What a photo load hands back and how it fails: the types the API offers and every reader
// shares. Readers include this, never the API header above them.
#pragma once

#include "failures.h"

#include <QImage>
#include <QSize>

#include <cstdint>

namespace velmora {

// The file cannot be opened: "Unable to open file \"<name>\"".
class EFOpenError : public Exception {
public:
    using Exception::Exception;
};

// The name or the contents are no picture we read: an unknown extension or format, or a
// reader's own words for damaged contents.
class EInvalidGraphic : public Exception {
public:
    using Exception::Exception;
};

// A load asked to stop (LoadControl::stopRequested) ends with this; nothing of it is kept.
class ELoadStopped : public Exception {
public:
    ELoadStopped() : Exception("Loading stopped") {}
};

inline constexpr QSize kPhotoBox{152, 150};

// The box a photo is shrunk into: its size in the window's pixels, and the screen's device pixel
// ratio. The fit follows the size; the picture is sampled at the fit times the ratio (never
// past the photo's own pixels) and carries that ratio, so it is as sharp as the texts at 1.5x
// and 2x.
//   PhotoBox(kPhotoBox, 2) and a 4000 x 3000 photo -> fit 152 x 114, a 304 x 228 picture of ratio 2
struct PhotoBox {
    PhotoBox(QSize boxSize = kPhotoBox, double ratio = 1) : size(boxSize), devicePixelRatio(ratio) {}
    QSize size;
    double devicePixelRatio;
};

struct LoadedPhoto {
    QSize pixelSize; // what Edit2 and Edit3 receive
    QImage picture;  // already fitted into the box, at its device pixel ratio; null when a side fits to 0 pixels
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

// The size a picture is drawn at in the box: shrunk to the box's width, then to its height if
// still too tall, cutting toward zero; never enlarged.
//   2048 x 1536 -> 152 x 114;  1536 x 2048 -> 112 x 150;  153 x 10 -> 152 x 9;  93 x 93 -> 93 x 93
QSize FitIntoBox(QSize picture, QSize box = kPhotoBox);

} // namespace velmora
