// Internal to photo loading: the one table of picture formats, their extensions, signatures and
// readers.
#pragma once

#include "photo_loading.h"
#include "source_file.h"

#include <QByteArray>

namespace velmora::picture_formats {

using Reader = LoadedPhoto (*)(detail::SourceFile &, QSize box);

// The reader for a file name's extension (without the dot, any case), if the loader knows it.
//   ReaderForExtension("JPG") -> ReadJpeg;  ReaderForExtension("txt") -> nullptr
Reader ReaderForExtension(const QByteArray &extension);

// The reader whose signature starts the file, trying the formats from GIF back to bitmap.
Reader ReaderForContents(const QByteArray &head);

} // namespace velmora::picture_formats
