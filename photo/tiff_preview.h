// Internal to photo loading: a preview of one TIFF page read row by row.
//
// Qt's TIFF reader converts a whole page before it can be scaled, 400 MB and more than a second
// for a 100-megapixel scan. Plain 8-bit RGB and gray pages are instead read a row at a time and
// averaged into the box as they go; uncompressed pages read only a few rows per box row.
#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include <optional>

namespace velmora::detail {

// Page `page` of the file shrunk to `fit` (smaller than the page); nothing when the page is not
// a plain top-left 8-bit RGB or gray strip image, or cannot be read: the caller then reads it
// the ordinary way, which also words any failure.
std::optional<QImage> TiffRowPreview(const QString &fileName, int page, QSize fit);

} // namespace velmora::detail
