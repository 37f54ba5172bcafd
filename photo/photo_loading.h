// Photo files: the pixel size a photo prints at, and a picture small enough for the photo box.
// Uses QtGui only, so the command line reads photos exactly as the window does. Two libraries
// offer these functions: velmora::photo holds the readers; velmora::photo_on_demand, the
// window's, loads the same readers as a module at the first photo (module/photo_module.h).
//
// The format is chosen by the file name's extension, ignoring case; a known extension is
// trusted whatever the contents. A name without an extension is recognised by its contents.
// Photos carrying an orientation (a phone's portrait photo) count upright. What a load returns
// and how it fails: core/photo_types.h.
//
// Failures (velmora::Exception): EFOpenError "Unable to open file \"<name>\"";
// EInvalidGraphic "Unknown picture extension", "Unknown picture format", or the reader's own
// message for damaged contents; ELoadStopped when the caller's LoadControl asked to stop.
#pragma once

#include "core/photo_types.h"

#include <QByteArray>
#include <QString>

namespace velmora {

// Reads the pixel size from the header and decodes only what the box needs.
//   LoadPhoto("4000x3000.jpg")           -> {4000 x 3000, 152 x 114 picture}
//   LoadPhoto("portrait, turned 90°.jpg") -> {3000 x 4000, 112 x 150 picture}
//   LoadPhoto("notes.txt")               -> EInvalidGraphic "Unknown picture extension"
//   LoadPhoto(name, kPhotoBox, &control) -> as above, reporting to `control`; ELoadStopped once
//                                           control.stopRequested() says so
//   LoadPhoto("4000x3000.jpg", PhotoBox(kPhotoBox, 2)) -> {4000 x 3000, 304 x 228 picture of ratio 2}
LoadedPhoto LoadPhoto(const QString &fileName, PhotoBox box = PhotoBox(), LoadControl *control = nullptr);

// The same for a name as the system gives it (bytes, UTF-8 or not), as a command line receives it.
LoadedPhoto LoadPhotoFromPath(const QByteArray &path, PhotoBox box = PhotoBox(), LoadControl *control = nullptr);

// Process-wide settings of the readers: no photo is decoded by Qt's image readers, yet should an
// image ever reach one, Qt's allocation limit bounds it. Call once at start-up, before the first
// LoadPhoto.
void SetUpPhotoReaders();

} // namespace velmora
